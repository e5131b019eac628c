// entropy-scan's scan when the system starts fewer threads than the jobs
// asked for: run in a child whose address space leaves room for a few
// thread stacks only, it must write what one job writes, not abort.
#include "sample_parts.h"
#include "scan.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct scan_outcome {
    std::string out;
    std::string err;
    int status;

    bool operator==(const scan_outcome &) const = default;
};

void PrintTo(const scan_outcome &o, std::ostream *os)
{
    *os << "{status " << o.status << ", stdout " << testing::PrintToString(o.out) << ", stderr "
        << testing::PrintToString(o.err) << "}";
}

std::string contents(const std::filesystem::path &path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The address space that the process has mapped, or 0 where /proc does not
// say (other systems than Linux).
long long mapped_bytes()
{
    long long pages = 0;
    std::ifstream statm("/proc/self/statm");
    if (!(statm >> pages))
        return 0;
    return pages * sysconf(_SC_PAGESIZE);
}

class ScanThreads : public testing::Test {
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() /
               ("scan_threads_test_" + std::to_string(std::random_device()()));
        std::filesystem::create_directories(dir_ / "tree");
        for (unsigned i = 0; i < 40; ++i)
            std::ofstream(dir_ / "tree" / ("f" + std::to_string(i)), std::ios::binary)
                << random_bytes(5000 + 13 * i, i);
        // Cut into parts, which the jobs share.
        std::ofstream(dir_ / "tree" / "large", std::ios::binary)
            << zeros(std::size_t{20} << 20) + text(1000);
        settings_.recursive = true;
        settings_.paths = {(dir_ / "tree").string()};
    }

    void TearDown() override { std::filesystem::remove_all(dir_); }

    // run_scan in a child, its address space limited to what it has mapped
    // and limit bytes more when limit is not 0.
    scan_outcome scan_in_child(long long limit)
    {
        const std::filesystem::path out = dir_ / "out";
        const std::filesystem::path err = dir_ / "err";
        const long long mapped = mapped_bytes();
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            if (std::freopen(out.c_str(), "w", stdout) == nullptr ||
                std::freopen(err.c_str(), "w", stderr) == nullptr)
                _exit(100);
            const rlimit space{static_cast<rlim_t>(mapped + limit),
                               static_cast<rlim_t>(mapped + limit)};
            if (limit != 0 && setrlimit(RLIMIT_AS, &space) != 0)
                _exit(101);
            _exit(run_scan(settings_, "entropy-scan"));
        }
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        return {contents(out), contents(err),
                WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
    }

    std::filesystem::path dir_;
    scan_settings settings_;
};

TEST_F(ScanThreads, ReadsWithTheThreadsThatCouldBeStarted)
{
    if (mapped_bytes() == 0)
        GTEST_SKIP() << "no /proc/self/statm to size the address space by";
    settings_.jobs = 1;
    const scan_outcome one = scan_in_child(0);
    ASSERT_EQ(one.status, 0) << one.err;
    ASSERT_NE(one.out.find("tree/large\n"), std::string::npos);
    // Room for the buffers, not for a thousand thread stacks, however
    // small the C library makes them.
    settings_.jobs = 1000;
    EXPECT_EQ(scan_in_child(std::int64_t{64} << 20), one);
}

} // namespace
