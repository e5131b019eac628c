// entropy-scan over a scripted file system: the tree changed at a chosen
// step of the scan, the jobs' reads returning in a chosen order, a limit on
// open handles. Each case runs the whole scan and compares its output.
#include "scripted_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t mebibyte = std::int64_t{1} << 20;

// A case shows as its name where a test fails, not as its bytes.
template <typename Case>
requires requires(const Case &c)
{
    c.name;
}
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

// The record of a file whose bytes run through all 256 values a power of
// two times: exactly 8 bits per byte.
std::string record(const std::string &name, std::int64_t size)
{
    return "8.00\t0\t" + std::to_string(size) + '\t' + name + '\n';
}

scan_settings settings_for(std::vector<std::string> paths, unsigned jobs, bool recursive = false)
{
    scan_settings settings;
    settings.paths = std::move(paths);
    settings.jobs = jobs;
    settings.recursive = recursive;
    return settings;
}

struct timed_change {
    int after_read; // the count of reads of the file after which it changes
    scripted_change change;
};

constexpr std::int64_t to_the_end = INT64_MAX;

struct change_case {
    const char *name;
    std::int64_t size;
    unsigned jobs;
    std::vector<timed_change> changes;
    bool changed;
    // The range measured, which holds each value equally often.
    std::int64_t offset = 0;
    std::int64_t length = to_the_end;
};

constexpr std::int64_t read_size = std::int64_t{64} << 10;
constexpr int reads_of_32_mib = static_cast<int>((std::int64_t{32} << 20) / read_size);

// A file of 1 KiB is read whole, its end seen at the second read; one of
// 32 MiB is cut into parts, 512 reads in all, with jobs to share it.
// Rewritten within one tick of a coarse clock, as on FAT, a file keeps its
// time; behind a cache of attributes, its status keeps its size. A file
// whose bytes came in one read is one state of it, whatever a write does
// after that read; one read in two is checked by its status again.
constexpr std::int64_t two_reads = read_size + 1024;

const change_case change_cases[] = {
    {"whole_file_unchanged", 1024, 1, {}, false},
    {"file_read_at_once_time_moved_1ns_after_its_read", 1024, 1, {{1, {.time_step = 1}}}, false},
    {"file_read_at_once_time_moved_1ns_after_its_end", 1024, 1, {{2, {.time_step = 1}}}, false},
    {"whole_file_grown_while_read", 1024, 1, {{1, {.growth = 256}}}, true},
    {"file_read_at_once_grown_after_its_end", 1024, 1, {{2, {.growth = 1}}}, false},
    {"file_of_two_reads_time_moved_1ns", two_reads, 1, {{1, {.time_step = 1}}}, true},
    {"file_of_two_reads_time_moved_1ns_after_its_end", two_reads, 1, {{3, {.time_step = 1}}}, true},
    {"file_of_two_reads_grown_after_its_end", two_reads, 1, {{3, {.growth = 1}}}, true},
    {"whole_file_grown_while_its_status_lags",
     1024,
     1,
     {{1, {.growth = 256, .status_lags = true}}},
     true},
    {"whole_file_rewritten_within_a_tick",
     2 * read_size,
     1,
     {{1, {.growth = -read_size}}, {2, {.growth = read_size}}},
     true},
    {"split_file_unchanged", 32 * mebibyte, 4, {}, false},
    {"split_file_time_moved_1ns", 32 * mebibyte, 4, {{3, {.time_step = 1}}}, true},
    {"split_file_time_moved_1ns_at_its_last_read",
     32 * mebibyte,
     4,
     {{reads_of_32_mib, {.time_step = 1}}},
     true},
    {"split_file_grown_while_read", 32 * mebibyte, 4, {{1, {.growth = 1}}}, true},
    {"split_file_grown_at_its_last_read",
     32 * mebibyte,
     4,
     {{reads_of_32_mib, {.growth = 4096}}},
     true},
    {"split_file_grown_while_its_status_lags",
     32 * mebibyte,
     4,
     {{1, {.growth = 1, .status_lags = true}}},
     true},
    // A range is checked as the whole file is: a file that moved anywhere,
    // in the range or past it, as it was read is no state of it.
    {"range_short_of_the_end_unchanged", 1024, 1, {}, false, 256, 512},
    {"range_short_of_the_end_grown", 1024, 1, {{1, {.growth = 256}}}, true, 256, 512},
    {"range_short_of_the_end_time_moved", 1024, 1, {{1, {.time_step = 1}}}, true, 256, 512},
    {"range_to_the_end_grown_while_its_status_lags",
     1024,
     1,
     {{1, {.growth = 256, .status_lags = true}}},
     true,
     256},
    {"split_range_short_of_the_end_unchanged",
     32 * mebibyte,
     4,
     {},
     false,
     mebibyte,
     20 * mebibyte},
    {"split_range_short_of_the_end_grown_at_its_last_read",
     32 * mebibyte,
     4,
     {{160, {.growth = 4096}}},
     true,
     mebibyte,
     20 * mebibyte},
    {"split_range_to_the_end_unchanged", 32 * mebibyte, 4, {}, false, mebibyte},
    {"split_range_to_the_end_grown_while_its_status_lags",
     32 * mebibyte,
     4,
     {{1, {.growth = 1, .status_lags = true}}},
     true,
     mebibyte},
};

class FileChangedAsItWasRead : public testing::TestWithParam<change_case> {};

// Rewritten at the same size, only its time moved, and within one second;
// or grown past the size it had when opened.
TEST_P(FileChangedAsItWasRead, IsReportedAndNotMeasured)
{
    const change_case &c = GetParam();
    scripted_tree tree;
    tree.add_file("f", c.size);
    for (const timed_change &change : c.changes)
        tree.after_read("f", change.after_read, change.change);
    scan_settings settings = settings_for({"f"}, c.jobs);
    settings.offset = c.offset;
    settings.length = c.length;
    const scan_outcome expected =
        c.changed ? scan_outcome{"", "entropy-scan: f: file changed as it was read\n", 1}
                  : scan_outcome{record("f", std::min(c.length, c.size - c.offset)), "", 0};
    EXPECT_EQ(run_scripted_scan(tree, settings), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FileChangedAsItWasRead, testing::ValuesIn(change_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

struct part_order_case {
    const char *name;
    std::vector<std::int64_t> order; // the offsets whose failures return first
};

// The parts that a large file is cut into.
constexpr std::int64_t part_bytes = mebibyte / 2;

// Two parts of one split file fail, each with its own error: the message
// is the first part's, by offset, whichever job is done with its part
// first. Of the 10 parts, the jobs and the writer hold at most 5; a job
// done with a failed part takes the next, and that call lets the other
// failure return, so the two are added to the file in this order.
const part_order_case part_order_cases[] = {
    {"first_part_done_first", {part_bytes, 2 * part_bytes}},
    {"second_part_done_first", {2 * part_bytes, part_bytes}},
};

class PartsFailing : public testing::TestWithParam<part_order_case> {};

TEST_P(PartsFailing, KeepTheFirstPartsError)
{
    scripted_tree tree;
    tree.add_file("big", 10 * part_bytes);
    tree.fail_reads("big", part_bytes, 2 * part_bytes, EIO);
    tree.fail_reads("big", 2 * part_bytes, 3 * part_bytes, EACCES);
    tree.order_reads("big", GetParam().order);
    // The C library's words for EIO: glibc's and musl's differ.
    const scan_outcome expected{"", std::string("entropy-scan: big: ") + std::strerror(EIO) + "\n",
                                1};
    EXPECT_EQ(run_scripted_scan(tree, settings_for({"big"}, 4)), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PartsFailing, testing::ValuesIn(part_order_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

struct swap_case {
    const char *name;
    scripted_kind kind;
};

const swap_case swap_cases[] = {
    {"socket", scripted_kind::socket},
    {"device", scripted_kind::device},
    {"fifo", scripted_kind::fifo},
    {"link", scripted_kind::link},
};

class SwappedAfterListing : public testing::TestWithParam<swap_case> {};

// Listed as a file, then something else by the time it is opened: left out
// as if the listing had said so, with neither record nor message.
TEST_P(SwappedAfterListing, IsSkippedSilently)
{
    scripted_tree tree;
    tree.add_directory("tree");
    tree.add_file("tree/a", 256);
    tree.add_file("tree/b", 256);
    tree.after_listing("tree", "b", GetParam().kind);
    std::vector<std::string> calls;
    const scan_outcome expected{record("tree/a", 256), "", 0};
    EXPECT_EQ(run_scripted_scan(tree, settings_for({"tree"}, 1, true), &calls), expected);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "open_entry tree/b"), calls.end());
}

INSTANTIATE_TEST_SUITE_P(Cases, SwappedAfterListing, testing::ValuesIn(swap_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

// What the listing says is no file is never opened: opening some devices
// acts on them, and a FIFO would wait for a writer.
TEST(ListedAsNoFile, IsNeverOpened)
{
    scripted_tree tree;
    tree.add_directory("tree");
    tree.add_file("tree/a", 256);
    tree.add_special("tree/device", scripted_kind::device);
    tree.add_special("tree/fifo", scripted_kind::fifo);
    tree.add_special("tree/link", scripted_kind::link);
    tree.add_special("tree/socket", scripted_kind::socket);
    std::vector<std::string> calls;
    const scan_outcome expected{record("tree/a", 256), "", 0};
    EXPECT_EQ(run_scripted_scan(tree, settings_for({"tree"}, 1, true), &calls), expected);
    std::vector<std::string> opened;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(opened),
                 [](const std::string &call) { return call.starts_with("open"); });
    EXPECT_EQ(opened, (std::vector<std::string>{"open_path tree", "open_entry tree/a"}));
}

// Two trees on devices 1 and 2, each with a directory on its own device and
// one mounted from another: "a/mnt" on device 3, "b/mnt" on a's device 1.
scripted_tree mounted_trees()
{
    scripted_tree tree;
    tree.add_directory("a", 1);
    tree.add_file("a/f", 256);
    tree.add_directory("a/mnt", 3);
    tree.add_file("a/mnt/f", 256);
    tree.add_directory("a/sub");
    tree.add_file("a/sub/f", 256);
    tree.add_directory("b", 2);
    tree.add_file("b/f", 256);
    tree.add_directory("b/mnt", 1);
    tree.add_file("b/mnt/f", 256);
    tree.add_directory("b/sub");
    tree.add_file("b/sub/f", 256);
    return tree;
}

struct mount_case {
    const char *name;
    std::vector<std::string> paths;
    bool one_file_system;
    std::vector<std::string> measured;
};

const mount_case mount_cases[] = {
    {"crossed", {"a"}, false, {"a/f", "a/mnt/f", "a/sub/f"}},
    {"not_crossed_with_x", {"a"}, true, {"a/f", "a/sub/f"}},
    {"crossed_from_every_start",
     {"a", "b"},
     false,
     {"a/f", "a/mnt/f", "a/sub/f", "b/f", "b/mnt/f", "b/sub/f"}},
    {"each_start_keeping_its_own_device_with_x",
     {"a", "b"},
     true,
     {"a/f", "a/sub/f", "b/f", "b/sub/f"}},
};

class MountPoint : public testing::TestWithParam<mount_case> {};

// The same with jobs as without: the walk alone opens the directories.
TEST_P(MountPoint, IsCrossedUnlessAskedNotTo)
{
    const mount_case &c = GetParam();
    scan_outcome expected{"", "", 0};
    for (const std::string &name : c.measured)
        expected.out += record(name, 256);
    for (const unsigned jobs : {1U, 4U}) {
        scan_settings settings = settings_for(c.paths, jobs, true);
        settings.one_file_system = c.one_file_system;
        EXPECT_EQ(run_scripted_scan(mounted_trees(), settings), expected) << jobs << " jobs";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MountPoint, testing::ValuesIn(mount_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

// The calls a walk makes, by kind: each file opened, its status asked and
// closed once, read twice (its bytes, then its end); each directory
// opened, its status asked, listed and closed once, with jobs or without.
class CallsOfAWalk : public testing::TestWithParam<unsigned> {};

TEST_P(CallsOfAWalk, AreOneOfEachAFileAndADirectory)
{
    scripted_tree tree;
    tree.add_directory("top");
    scan_outcome expected{"", "", 0};
    for (const std::string directory : {"top/a", "top/b", "top/b/c", "top/d"}) {
        tree.add_directory(directory);
        for (int i = 0; i < 5; ++i)
            tree.add_file(directory + "/f" + std::to_string(i), 256);
    }
    // In byte order, "c" before "f0".
    for (const std::string directory : {"top/a", "top/b/c", "top/b", "top/d"})
        for (int i = 0; i < 5; ++i)
            expected.out += record(directory + "/f" + std::to_string(i), 256);
    std::vector<std::string> calls;
    EXPECT_EQ(run_scripted_scan(tree, settings_for({"top"}, GetParam(), true), &calls), expected);
    std::map<std::string, int> kinds;
    for (const std::string &call : calls)
        ++kinds[call.substr(0, call.find(' '))];
    const int files = 20;
    const int directories = 4;
    const std::map<std::string, int> expected_kinds{
        {"open_path", 1},
        {"open_directory_entry", directories},
        {"open_entry", files},
        {"status", 1 + directories + files},
        {"list", 1 + directories},
        {"read", 2 * files},
        {"close", 1 + directories + files},
    };
    EXPECT_EQ(kinds, expected_kinds);
}

INSTANTIATE_TEST_SUITE_P(Jobs, CallsOfAWalk, testing::Values(1U, 4U));

// The stretches in which the jobs read a file's blocks of 4 KiB.
constexpr std::int64_t stretch_of_small_blocks = mebibyte / 2;

// A file's blocks read by several jobs, in stretches that return out of
// order, the fourth first, and the third failing: the blocks of the first
// two are written, in order, then the failure, as with one job reading
// them in turn.
TEST(BlocksReadByJobs, AreWrittenInOrderUpToAFailure)
{
    const auto tree_of = [] {
        scripted_tree tree;
        tree.add_file("before", 5000);
        tree.add_file("f", 8 * stretch_of_small_blocks);
        tree.add_file("after", 5000);
        tree.fail_reads("f", 2 * stretch_of_small_blocks, 3 * stretch_of_small_blocks, EIO);
        return tree;
    };
    scan_settings settings = settings_for({"before", "f", "after"}, 1);
    settings.block_size = 4096;
    settings.block_records = true;
    const scan_outcome one = run_scripted_scan(tree_of(), settings);
    EXPECT_EQ(one.err, std::string("entropy-scan: f: ") + std::strerror(EIO) + "\n");
    EXPECT_EQ(one.status, 1);
    const std::size_t f_blocks = static_cast<std::size_t>(
        std::count(one.out.begin(), one.out.end(), '\n') - 2 * (5000 / 4096 + 1));
    EXPECT_EQ(f_blocks, static_cast<std::size_t>(2 * stretch_of_small_blocks / 4096));
    scripted_tree reordered = tree_of();
    reordered.order_reads("f", {3 * stretch_of_small_blocks, 0});
    settings.jobs = 4;
    EXPECT_EQ(run_scripted_scan(std::move(reordered), settings), one);
}

// A stretch near the start of a file of many more stretches than the jobs
// keep ahead fails: the stretches after it are still read, to the end, and
// the file's failure written after the blocks before it.
TEST(BlocksReadByJobs, GoOnPastAFailureToTheEndOfALargeFile)
{
    const auto tree_of = [] {
        scripted_tree tree;
        tree.add_file("f", 32 * stretch_of_small_blocks);
        tree.add_file("after", 5000);
        tree.fail_reads("f", stretch_of_small_blocks, 2 * stretch_of_small_blocks, EIO);
        return tree;
    };
    scan_settings settings = settings_for({"f", "after"}, 1);
    settings.block_size = 4096;
    settings.block_records = true;
    const scan_outcome one = run_scripted_scan(tree_of(), settings);
    EXPECT_EQ(one.err, std::string("entropy-scan: f: ") + std::strerror(EIO) + "\n");
    settings.jobs = 4;
    EXPECT_EQ(run_scripted_scan(tree_of(), settings), one);
}

// Each named file stays open from the walk until it is measured: with
// many jobs, the files in flight must still leave room under the usual
// limit of 1024 handles.
TEST(ManyJobs, MeasureEveryNamedFileWithin1024Handles)
{
    scripted_tree tree;
    std::vector<std::string> names;
    scan_outcome expected{"", "", 0};
    for (int i = 0; i < 3000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%04d", i);
        tree.add_file(name, 256);
        names.push_back(name);
        expected.out += record(name, 256);
    }
    EXPECT_EQ(run_scripted_scan(tree, settings_for(names, 300)), expected);
}

} // namespace
