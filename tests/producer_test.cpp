// The producer of measurements on its own: what it hands on, in order, for
// any number of jobs, with fewer jobs than asked for, and when a sink
// throws; the order of a folder's names, however many threads sort them.
#include "name_order.h"
#include "producer.h"
#include "sample_parts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <new>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

// What a sink was handed, a line a call.
class transcript_sink : public measurement_sink {
public:
    bool file_measured(const file_measurement &file) override
    {
        std::int64_t counted = 0;
        for (const std::int64_t count : file.table)
            counted += count;
        lines.push_back(file.name + " " + std::to_string(file.known_size) + " " +
                        std::to_string(counted) + " " + std::to_string(file.result.size) + " " +
                        std::to_string(std::bit_cast<std::uint32_t>(file.result.bits_per_byte)));
        return true;
    }
    bool file_failed(const std::string &name, int error) override
    {
        lines.push_back(name + " failed " + std::to_string(error));
        return true;
    }
    bool file_started(const file_start &file) override
    {
        lines.push_back(file.name + " started " + std::to_string(file.known_size));
        return true;
    }
    bool blocks_ended() override
    {
        lines.push_back("blocks ended");
        return true;
    }

    std::vector<std::string> lines;
};

class Producer : public testing::Test {
protected:
    void SetUp() override
    {
        // Apart from any other run of the test, in this build or another.
        dir_ = std::filesystem::temp_directory_path() /
               ("producer_test_" + std::to_string(std::random_device()()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "tree");
        for (unsigned i = 0; i < 12; ++i)
            write("tree/f" + std::to_string(i), random_bytes(1000 + 91 * i, i));
        // Large enough to be cut into parts that several jobs read.
        write("tree/large", zeros(std::size_t{17} << 20) + text(5000));
        options_.paths = {(dir_ / "tree").string(), (dir_ / "missing").string()};
        options_.recursive = true;
    }

    void TearDown() override { std::filesystem::remove_all(dir_); }

    void write(const std::string &name, const std::string &bytes) const
    {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }

    std::vector<std::string> measured(unsigned jobs)
    {
        options_.jobs = jobs;
        transcript_sink sink;
        measure_files(options_, sink);
        return sink.lines;
    }

    std::filesystem::path dir_;
    producer_options options_;
};

TEST_F(Producer, HandsOnTheSameForAnyNumberOfJobs)
{
    const std::vector<std::string> one = measured(1);
    ASSERT_EQ(one.size(), 14U);
    // The large file, read in parts, counted whole.
    EXPECT_NE(one[12].find("large 17830792 17830792 17830792 "), std::string::npos);
    EXPECT_NE(one.back().find(" failed "), std::string::npos);
    for (const unsigned jobs : {2U, 8U})
        EXPECT_EQ(measured(jobs), one) << jobs << " jobs";
}

// A walk many times longer than the window of files in flight, even with
// 8 jobs, so that each place of it holds in turn a failure, a file cut
// into parts and small files: each file is handed on as if it were the
// first, whole and in blocks.
class ProducerAroundTheWindow : public Producer,
                                public testing::WithParamInterface<std::int64_t> {};

TEST_P(ProducerAroundTheWindow, HandsOnTheSameForAnyNumberOfJobs)
{
    std::filesystem::create_directories(dir_ / "many");
    for (unsigned i = 0; i < 600; ++i)
        write("many/f" + std::to_string(i), random_bytes(i % 50, i));
    const std::string many = (dir_ / "many").string();
    const std::string tree = (dir_ / "tree").string();
    const std::string missing = (dir_ / "missing").string();
    options_.paths = {many, missing, tree, many, missing, many, tree, missing};
    options_.block_size = GetParam();
    const std::vector<std::string> one = measured(1);
    ASSERT_GT(one.size(), 1800U);
    for (const unsigned jobs : {2U, 8U})
        EXPECT_EQ(measured(jobs), one) << jobs << " jobs";
}

INSTANTIATE_TEST_SUITE_P(WholeAndInBlocks, ProducerAroundTheWindow,
                         testing::Values(std::int64_t{0}, std::int64_t{1} << 20));

// A thread the system cannot start is one job fewer: with none at all, the
// producer's own thread reads every file, parts and all.
TEST_F(Producer, ReadsWithTheJobsThatCouldBeStarted)
{
    const std::vector<std::string> one = measured(1);
    options_.start_thread = [](const std::function<void()> &) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    EXPECT_EQ(measured(8), one);
    std::atomic<int> started{0};
    options_.start_thread = [&](const std::function<void()> &work) {
        if (started == 2)
            throw std::system_error(
                std::make_error_code(std::errc::resource_unavailable_try_again));
        ++started;
        return std::thread(work);
    };
    EXPECT_EQ(measured(8), one);
    EXPECT_EQ(started, 2);
}

TEST(StartWorkers, StopsAtTheFirstThreadThatCannotStart)
{
    int tries = 0;
    const thread_starter start = [&](const std::function<void()> &work) {
        if (++tries == 3)
            throw std::system_error(
                std::make_error_code(std::errc::resource_unavailable_try_again));
        return std::thread(work);
    };
    std::vector<std::thread> workers = start_workers(
        5, [] {}, start);
    EXPECT_EQ(workers.size(), 2U);
    EXPECT_EQ(tries, 3);
    for (std::thread &worker : workers)
        worker.join();
}

// A sink that runs out of memory on the third file, while jobs read ahead.
class exhausted_sink : public measurement_sink {
public:
    bool file_measured(const file_measurement &) override
    {
        if (++files == 3)
            throw std::bad_alloc();
        return true;
    }
    int files = 0;
};

TEST_F(Producer, StopsEveryJobBeforeAnExceptionLeaves)
{
    options_.jobs = 8;
    exhausted_sink sink;
    EXPECT_THROW(measure_files(options_, sink), std::bad_alloc);
    EXPECT_EQ(sink.files, 3);
}

// A sink that takes no more stops the scan: nothing else is handed on.
class refusing_sink : public measurement_sink {
public:
    bool file_measured(const file_measurement &) override { return ++files < 2; }
    bool file_failed(const std::string &, int) override { return ++files < 2; }
    int files = 0;
};

TEST_F(Producer, HandsOnNothingOnceTheSinkTakesNoMore)
{
    for (const unsigned jobs : {1U, 8U}) {
        options_.jobs = jobs;
        refusing_sink sink;
        measure_files(options_, sink);
        EXPECT_EQ(sink.files, 2) << jobs << " jobs";
    }
}

// A folder's names sorted by several threads come out as one thread sorts
// them, byte by byte, whatever the threads that start: names of every
// byte, past 0x7f too, some sharing long beginnings, and names repeated,
// as a broken file system may list them.
struct name_order_case {
    std::size_t entries;
    unsigned threads;
    int threads_that_start; // -1: all
    bool repeated;
    bool shared; // some thread started, unless repeated
};

class NameOrder : public testing::TestWithParam<name_order_case> {};

std::vector<directory_entry> listed_names(std::size_t count, bool repeated)
{
    std::mt19937 random(static_cast<std::uint32_t>(count));
    std::uniform_int_distribution<int> byte(1, 255);
    std::uniform_int_distribution<int> length(1, 8);
    const std::string shared(20, 'n');
    std::vector<directory_entry> entries;
    for (std::size_t i = 0; i < count; ++i) {
        std::string name = i % 3 == 0 ? shared : std::string();
        for (int left = length(random); left > 0; --left)
            name += static_cast<char>(byte(random));
        if (repeated && i % 2 == 1)
            name = "again";
        entries.push_back({name, i % 2 == 0 ? entry_hint::regular : entry_hint::directory});
    }
    return entries;
}

std::vector<std::string> names_of(const std::vector<directory_entry> &entries)
{
    std::vector<std::string> names;
    for (const directory_entry &entry : entries)
        names.push_back(entry.name);
    return names;
}

TEST_P(NameOrder, IsByteOrderWithAnyThreads)
{
    const name_order_case order = GetParam();
    std::vector<directory_entry> entries = listed_names(order.entries, order.repeated);
    std::vector<std::string> expected = names_of(entries);
    std::sort(expected.begin(), expected.end());
    std::atomic<int> started{0};
    const thread_starter start = [&](const std::function<void()> &work) {
        if (order.threads_that_start >= 0 && started >= order.threads_that_start)
            throw std::system_error(
                std::make_error_code(std::errc::resource_unavailable_try_again));
        ++started;
        return std::thread(work);
    };
    // Ranges of 64 names or more shared: as deep a split as in a folder of
    // a million.
    sort_by_name(&entries, order.threads, start, 64);
    EXPECT_EQ(names_of(entries), expected);
    // Each entry keeps its own hint: none lost, none doubled.
    const auto pairs = [](const std::vector<directory_entry> &listing) {
        std::vector<std::pair<std::string, entry_hint>> all;
        for (const directory_entry &entry : listing)
            all.emplace_back(entry.name, entry.hint);
        std::sort(all.begin(), all.end());
        return all;
    };
    EXPECT_EQ(pairs(entries), pairs(listed_names(order.entries, order.repeated)));
    if (!order.repeated) {
        EXPECT_EQ(started > 0, order.shared);
    }
}

INSTANTIATE_TEST_SUITE_P(FewAndManyNames, NameOrder,
                         testing::Values(name_order_case{0, 8, -1, false, false},
                                         name_order_case{5, 8, -1, false, false},
                                         name_order_case{3000, 1, -1, false, false},
                                         name_order_case{3000, 2, -1, false, true},
                                         name_order_case{3000, 13, -1, false, true},
                                         name_order_case{3000, 13, 0, false, false},
                                         name_order_case{3000, 13, 2, false, true},
                                         name_order_case{3000, 13, -1, true, false}));

} // namespace
