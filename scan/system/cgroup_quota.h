// The processors that a CPU quota of the process's control groups allows,
// read from the files that Linux keeps for them. Pure: the files come
// through the caller's reader, so that a test gives them as text.
#ifndef ENTROPY_SCAN_CGROUP_QUOTA_H
#define ENTROPY_SCAN_CGROUP_QUOTA_H

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// A file's whole text, or nothing when it cannot be read.
using text_file_reader = std::function<std::optional<std::string>(const std::string &path)>;

// The processors that the quotas allow, each rounded up to a whole one: the
// least over the cgroup v2 group's cpu.max and the v1 cpu group's
// cpu.cfs_quota_us / cpu.cfs_period_us, of the group that self_cgroup (the
// text of /proc/self/cgroup) names and of each group above it, under
// /sys/fs/cgroup and /sys/fs/cgroup/cpu. A group's path that is missing
// there (a container's own group, mounted as the root) is met on the way up.
// 0 when no quota is set or no file says.
unsigned cgroup_processor_limit(std::string_view self_cgroup, const text_file_reader &read);

#endif
