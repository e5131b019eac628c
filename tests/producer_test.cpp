// The producer of measurements on its own: what it hands on, in order, for
// any number of jobs, with fewer jobs than asked for, and when a sink
// throws.
#include "producer.h"
#include "sample_parts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <new>
#include <random>
#include <string>
#include <system_error>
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

} // namespace
