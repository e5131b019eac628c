/*
 * Goes through the lines of self_cgroup, picks those of v2 and of the v1 cpu controller, and reads
 * the quota files of the named group and of each group above it. The texts pass through
 * positive_number, and v2_limit or v1_limit makes them a processor count or nothing. The least
 * count wins, as a group is also held to the quotas of those above it. A file that is missing or
 * sets no quota just adds no limit.
 */
#include "cgroup_quota.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// A whole number of at least 1 at the start of text, its spaces skipped;
// nothing for "max", "-1" or anything else.
std::optional<std::uint64_t> positive_number(std::string_view text)
{
    const std::size_t start = text.find_first_not_of(" \t\n");
    if (start == std::string_view::npos)
        return std::nullopt;
    text.remove_prefix(start);
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit, takes no minus sign for an
    // unsigned value, and reports overflow as an error. So "100000\n" passes, while "-1", "max"
    // and "50x" do not. Refusing 0 also keeps the period fit to divide by.
    if (error != std::errc() || value == 0 ||
        (end != text.data() + text.size() &&
         std::string_view(" \t\n").find(*end) == std::string_view::npos))
        return std::nullopt;
    return value;
}

// quota / period rounded up: a share of a processor still takes one.
unsigned whole_processors(std::uint64_t quota, std::uint64_t period)
{
    // A quota of 150000 over 100000 gives 1 + 1 = 2. Adding the remainder's share afterwards
    // avoids the overflow that quota + period - 1 could meet. With both at least 1 the result is
    // at least 1, which leaves 0 free to mean no limit.
    const std::uint64_t count = quota / period + (quota % period != 0 ? 1 : 0);
    return static_cast<unsigned>(
        std::min<std::uint64_t>(count, std::numeric_limits<unsigned>::max()));
}

// v2's cpu.max: "QUOTA PERIOD", or "max PERIOD" for none.
std::optional<unsigned> v2_limit(const std::optional<std::string> &cpu_max)
{
    if (!cpu_max)
        return std::nullopt;
    const std::size_t space = cpu_max->find(' ');
    if (space == std::string::npos)
        return std::nullopt;
    const auto quota = positive_number(std::string_view(*cpu_max).substr(0, space));
    const auto period = positive_number(std::string_view(*cpu_max).substr(space + 1));
    if (!quota || !period)
        return std::nullopt;
    return whole_processors(*quota, *period);
}

// v1's cpu.cfs_quota_us, -1 for none, over cpu.cfs_period_us.
std::optional<unsigned> v1_limit(const std::optional<std::string> &quota_text,
                                 const std::optional<std::string> &period_text)
{
    if (!quota_text || !period_text)
        return std::nullopt;
    const auto quota = positive_number(*quota_text);
    const auto period = positive_number(*period_text);
    if (!quota || !period)
        return std::nullopt;
    return whole_processors(*quota, *period);
}

// The group's path and each above it, "/a/b", "/a", "".
std::vector<std::string> groups_up_from(std::string_view path)
{
    std::vector<std::string> groups;
    std::string group(path);
    // The root "/" becomes "", so that appending "/cpu.max" does not double the slash.
    while (!group.empty() && group.back() == '/')
        group.pop_back();
    for (;;) {
        groups.push_back(group);
        const std::size_t slash = group.rfind('/');
        if (slash == std::string::npos || group.empty())
            break;
        // Cuts the last name and its slash: "/a/b" becomes "/a", then "", which is added before
        // the loop ends.
        group.erase(slash);
    }
    return groups;
}

// Whether the comma-separated list of a v1 line's controllers holds "cpu".
bool names_cpu_controller(std::string_view controllers)
{
    for (;;) {
        const std::size_t comma = controllers.find(',');
        // Compares whole names, so "cpuset" and "cpuacct" do not match, while "cpu,cpuacct" does.
        // Without a comma, substr takes all that is left.
        if (controllers.substr(0, comma) == "cpu")
            return true;
        if (comma == std::string_view::npos)
            return false;
        controllers.remove_prefix(comma + 1);
    }
}

} // namespace

unsigned cgroup_processor_limit(std::string_view self_cgroup, const text_file_reader &read)
{
    unsigned least = 0;
    // least 0 means no limit yet, so the first one found is always taken: 4, nothing, 2 leaves 2.
    const auto lower_to = [&least](std::optional<unsigned> limit) {
        if (limit && (least == 0 || *limit < least))
            least = *limit;
    };
    while (!self_cgroup.empty()) {
        // "ID:CONTROLLERS:PATH": ID 0 and no controllers for v2.
        const std::size_t line_end = self_cgroup.find('\n');
        const std::string_view line = self_cgroup.substr(0, line_end);
        // The last line may lack its newline; npos + 1 would wrap to 0, remove nothing and loop
        // for ever.
        self_cgroup.remove_prefix(line_end == std::string_view::npos ? self_cgroup.size()
                                                                     : line_end + 1);
        const std::size_t first = line.find(':');
        // Only the first two colons divide the line, so a path may hold colons itself.
        const std::size_t second =
            first == std::string_view::npos ? first : line.find(':', first + 1);
        if (second == std::string_view::npos)
            continue;
        const std::string_view controllers = line.substr(first + 1, second - first - 1);
        const std::string_view path = line.substr(second + 1);
        // "0::/a" leads to /sys/fs/cgroup/a/cpu.max, then /sys/fs/cgroup/cpu.max.
        if (line.substr(0, first) == "0" && controllers.empty()) {
            for (const std::string &group : groups_up_from(path))
                lower_to(v2_limit(read("/sys/fs/cgroup" + group + "/cpu.max")));
        } else if (names_cpu_controller(controllers)) {
            for (const std::string &group : groups_up_from(path)) {
                const std::string folder = "/sys/fs/cgroup/cpu" + group;
                lower_to(v1_limit(read(folder + "/cpu.cfs_quota_us"),
                                  read(folder + "/cpu.cfs_period_us")));
            }
        }
    }
    return least;
}
