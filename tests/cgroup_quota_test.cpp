// The processors that Linux's CPU quotas allow, read from files given as
// text: each case a /proc/self/cgroup and the files of its groups.
#include "cgroup_quota.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

struct quota_case {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores, as GoogleTest requires.
    const char *name;
    // Lines of three fields parted by colons: hierarchy number, controllers, the group's path.
    std::string self_cgroup;
    // Content by full path. A path left out stands for a file that cannot be read, which differs
    // from one that is there but empty.
    std::map<std::string, std::string> files;
    unsigned processors; // 0: no limit
};

// The version 2 hierarchy has number 0 and no controllers. Its path goes below /sys/fs/cgroup, so
// the group's own quota is in /sys/fs/cgroup/user.slice/app/cpu.max, and its parent's one
// directory up.
const std::string v2_only = "0::/user.slice/app\n";
// The cpu controller shares its line with cpuacct, yet the rows keep its files under
// /sys/fs/cgroup/cpu. The lines for memory and systemd around it must be passed over.
const std::string v1_only = "4:memory:/box\n3:cpu,cpuacct:/box\n1:name=systemd:/box\n";

// The limit is quota over period, rounded up: 250000 / 100000 is 2.5, so 3, and 200001 / 100000
// gives 3 as well. A quota that is missing, malformed or has a period of 0 counts as no limit, and
// one too large for unsigned is cut to 4294967295.
const quota_case quota_cases[] = {
    {"v2_max", v2_only, {{"/sys/fs/cgroup/user.slice/app/cpu.max", "max 100000\n"}}, 0},
    {"v2_whole", v2_only, {{"/sys/fs/cgroup/user.slice/app/cpu.max", "400000 100000\n"}}, 4},
    {"v2_below_one_processor",
     v2_only,
     {{"/sys/fs/cgroup/user.slice/app/cpu.max", "20000 100000\n"}},
     1},
    {"v2_not_whole_rounded_up",
     v2_only,
     {{"/sys/fs/cgroup/user.slice/app/cpu.max", "250000 100000\n"}},
     3},
    {"v2_just_above_whole",
     v2_only,
     {{"/sys/fs/cgroup/user.slice/app/cpu.max", "200001 100000\n"}},
     3},
    {"v2_other_period", v2_only, {{"/sys/fs/cgroup/user.slice/app/cpu.max", "150000 50000"}}, 3},
    {"v2_no_file", v2_only, {}, 0},
    {"v2_empty_file", v2_only, {{"/sys/fs/cgroup/user.slice/app/cpu.max", ""}}, 0},
    {"v2_quota_alone", v2_only, {{"/sys/fs/cgroup/user.slice/app/cpu.max", "200000\n"}}, 0},
    {"v2_zero_period", v2_only, {{"/sys/fs/cgroup/user.slice/app/cpu.max", "200000 0\n"}}, 0},
    {"v2_not_a_number", v2_only, {{"/sys/fs/cgroup/user.slice/app/cpu.max", "2e5 100000\n"}}, 0},
    {"v2_huge_quota_kept_in_range",
     v2_only,
     {{"/sys/fs/cgroup/user.slice/app/cpu.max", "18446744073709551615 1\n"}},
     4294967295U},
    // A parent's quota holds for its children too: the least counts.
    {"v2_parent_lower",
     v2_only,
     {{"/sys/fs/cgroup/user.slice/app/cpu.max", "max 100000\n"},
      {"/sys/fs/cgroup/user.slice/cpu.max", "300000 100000\n"}},
     3},
    {"v2_child_lower",
     v2_only,
     {{"/sys/fs/cgroup/user.slice/app/cpu.max", "100000 100000\n"},
      {"/sys/fs/cgroup/user.slice/cpu.max", "300000 100000\n"}},
     1},
    // A container's own group, mounted as the root, under a path of the host's.
    {"v2_container_root",
     "0::/docker/0123abcd\n",
     {{"/sys/fs/cgroup/cpu.max", "200000 100000\n"}},
     2},
    {"v1_minus_one",
     v1_only,
     {{"/sys/fs/cgroup/cpu/box/cpu.cfs_quota_us", "-1\n"},
      {"/sys/fs/cgroup/cpu/box/cpu.cfs_period_us", "100000\n"}},
     0},
    {"v1_whole",
     v1_only,
     {{"/sys/fs/cgroup/cpu/box/cpu.cfs_quota_us", "600000\n"},
      {"/sys/fs/cgroup/cpu/box/cpu.cfs_period_us", "100000\n"}},
     6},
    {"v1_below_one_processor",
     v1_only,
     {{"/sys/fs/cgroup/cpu/box/cpu.cfs_quota_us", "50000\n"},
      {"/sys/fs/cgroup/cpu/box/cpu.cfs_period_us", "100000\n"}},
     1},
    {"v1_not_whole_rounded_up",
     v1_only,
     {{"/sys/fs/cgroup/cpu/box/cpu.cfs_quota_us", "150000\n"},
      {"/sys/fs/cgroup/cpu/box/cpu.cfs_period_us", "100000\n"}},
     2},
    {"v1_no_period", v1_only, {{"/sys/fs/cgroup/cpu/box/cpu.cfs_quota_us", "150000\n"}}, 0},
    {"v1_no_files", v1_only, {}, 0},
    {"v1_root_group",
     "2:cpu:/\n",
     {{"/sys/fs/cgroup/cpu/cpu.cfs_quota_us", "700000\n"},
      {"/sys/fs/cgroup/cpu/cpu.cfs_period_us", "100000\n"}},
     7},
    // A line of other controllers whose names hold "cpu" is not the cpu one.
    {"v1_cpuset_is_not_cpu",
     "3:cpuset:/box\n",
     {{"/sys/fs/cgroup/cpu/box/cpu.cfs_quota_us", "100000\n"},
      {"/sys/fs/cgroup/cpu/box/cpu.cfs_period_us", "100000\n"}},
     0},
    // Both hierarchies at once: the least of the two.
    {"v1_and_v2",
     "3:cpu:/box\n0::/box\n",
     {{"/sys/fs/cgroup/cpu/box/cpu.cfs_quota_us", "500000\n"},
      {"/sys/fs/cgroup/cpu/box/cpu.cfs_period_us", "100000\n"},
      {"/sys/fs/cgroup/box/cpu.max", "800000 100000\n"}},
     5},
    {"no_cgroup_file", "", {{"/sys/fs/cgroup/cpu.max", "100000 100000\n"}}, 0},
    {"lines_not_cgroup_lines", "garbage\n:\n", {{"/sys/fs/cgroup/cpu.max", "100000 100000\n"}}, 0},
    {"last_line_without_newline",
     "1:name=systemd:/\n0::/",
     {{"/sys/fs/cgroup/cpu.max", "100000 100000"}},
     1},
};

class CgroupQuota : public testing::TestWithParam<quota_case> {};

// One call covers both the choice of files and the arithmetic, as the expected count depends on
// which paths are asked for.
TEST_P(CgroupQuota, AllowsTheLeastQuotaRoundedUp)
{
    const quota_case &c = GetParam();
    // Stands in for the file system, so that the result does not depend on the quotas of the
    // machine running the tests. It holds c by reference, which is enough as it is used only
    // within this test.
    const text_file_reader read = [&c](const std::string &path) -> std::optional<std::string> {
        // Paths must match to the letter, where a real file system would forgive a doubled slash:
        // for the group / the quota is found at /sys/fs/cgroup/cpu/cpu.cfs_quota_us, not at
        // cpu//cpu.cfs_quota_us.
        const auto found = c.files.find(path);
        if (found == c.files.end())
            return std::nullopt;
        return found->second;
    };
    EXPECT_EQ(cgroup_processor_limit(c.self_cgroup, read), c.processors);
}

// Names each test after its row instead of its index, so a failure points to the row.
INSTANTIATE_TEST_SUITE_P(Cases, CgroupQuota, testing::ValuesIn(quota_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

} // namespace
