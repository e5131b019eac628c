// Linux: the processors of the process's affinity mask, fewer where a
// cgroup's CPU quota allows fewer, as in a container given a share of the
// machine.
#include "cgroup_quota.h"
#include "file_system.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

std::optional<std::string> text_of(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return std::nullopt;
    return text;
}

// The processors of the affinity mask, in a set grown until the kernel's
// fits; 0 when it cannot be read.
unsigned affinity_count()
{
    for (int processors = 1024; processors <= (1 << 20); processors *= 2) {
        cpu_set_t *set = CPU_ALLOC(static_cast<unsigned>(processors));
        if (set == nullptr)
            return 0;
        const std::size_t size = CPU_ALLOC_SIZE(static_cast<unsigned>(processors));
        const int status = sched_getaffinity(0, size, set);
        const int count = status == 0 ? CPU_COUNT_S(size, set) : 0;
        CPU_FREE(set);
        if (status == 0)
            return static_cast<unsigned>(count);
        if (errno != EINVAL)
            return 0;
    }
    return 0;
}

} // namespace

unsigned processor_count()
{
    unsigned count = affinity_count();
    if (count == 0)
        count = std::thread::hardware_concurrency();
    const unsigned quota =
        cgroup_processor_limit(text_of("/proc/self/cgroup").value_or(""), text_of);
    if (quota != 0)
        count = std::min(count, quota);
    return std::max(count, 1U);
}
