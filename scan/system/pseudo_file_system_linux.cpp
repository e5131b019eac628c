// Linux: the pseudo file systems, told apart by the magic number that
// fstatfs gives as their type.
#include "file_system.h"

#include <sys/vfs.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

// The types of linux/magic.h, written out as not every C library ships it.
const std::uint32_t pseudo_types[] = {
    0x00009fa0, // proc
    0x62656572, // sysfs
    0x64626720, // debugfs
    0x74726163, // tracefs
    0x0027e0eb, // cgroup
    0x63677270, // cgroup2
    0x73636673, // securityfs
    0x62656570, // configfs
    0x6165676c, // pstore
    0xde5e81e4, // efivarfs
    0xcafe4a11, // bpf
    0x00001cd1, // devpts
    0x42494e4d, // binfmt_misc
    0x65735543, // fusectl
    0xf97cff8c, // selinuxfs
    0x43415d53, // smackfs
    0x19800202, // mqueue
    0x67596969, // rpc_pipefs
    0x6e667364, // nfsd
};

} // namespace

bool on_pseudo_file_system(system_handle handle)
{
    struct statfs status;
    if (fstatfs(static_cast<int>(handle.value), &status) != 0)
        return false;
    // 32 bits, which a signed f_type of 32 bits would show negative.
    const auto type = static_cast<std::uint32_t>(status.f_type);
    return std::find(std::begin(pseudo_types), std::end(pseudo_types), type) !=
           std::end(pseudo_types);
}
