// The listing of a directory on Linux, by getdents64 on its own descriptor:
// no copy of it, no stream, no rewinding, as the directory was just opened.
#include "file_system.h"
#include "listed_entry_posix.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The head of an entry as getdents64 lays it out; its name follows.
struct entry_head {
    std::uint64_t inode;
    std::int64_t offset;
    unsigned short length;
    unsigned char type;
};

// As much as glibc's readdir asks for at a time.
constexpr std::size_t listing_buffer_size = 32768;

} // namespace

int list_directory(system_handle directory, std::vector<directory_entry> *entries)
{
    const int fd = static_cast<int>(directory.value);
    alignas(8) char buffer[listing_buffer_size];
    entries->clear();
    for (;;) {
        const long got = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            return 0;
        for (long at = 0; at < got;) {
            entry_head head;
            std::memcpy(&head, buffer + at, sizeof head);
            const char *name = buffer + at + offsetof(entry_head, type) + 1;
            if (!is_dot_or_dot_dot(name))
                entries->push_back({name, hint_of(fd, name, head.type)});
            at += head.length;
        }
    }
}
