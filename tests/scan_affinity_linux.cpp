// entropy-scan's default jobs under a narrowed affinity mask, end to end:
// the threads that the tool starts, counted in /proc while it waits on a
// FIFO, are those it starts with -j N, N the processors it may run on.
#include "cgroup_quota.h"
#include "scan_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::optional<std::string> text_of(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct counted_run {
    outcome result;
    long threads;
};

class ScanAffinity : public Scan {
protected:
    // Runs the tool on a FIFO under the mask narrowed, and counts its
    // threads once it has read the FIFO's one byte: it reads after it has
    // started its jobs, and then waits for more, until the FIFO is closed.
    counted_run run_counting_threads(const std::vector<const char *> &argv,
                                     const cpu_set_t &narrowed)
    {
        const std::string fifo = (dir_ / "fifo").string();
        unlink(fifo.c_str());
        EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // Held open for writing, so that the tool's open does not wait and
        // its read sees no end before the count; not inherited by the tool.
        const int writer = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
        EXPECT_GE(writer, 0);
        EXPECT_EQ(::write(writer, "a", 1), 1);
        int pid_pipe[2];
        EXPECT_EQ(pipe2(pid_pipe, O_CLOEXEC | O_NONBLOCK), 0);
        std::atomic<bool> finished{false};
        counted_run run{{}, 0};
        std::thread tool([&] {
            run.result = run_tool_prepared(SCAN_PROGRAM, argv, dir_, [&] {
                // In the child, before the exec that keeps its process id.
                if (sched_setaffinity(0, sizeof narrowed, &narrowed) != 0)
                    _exit(120);
                const pid_t self = getpid();
                if (::write(pid_pipe[1], &self, sizeof self) != sizeof self)
                    _exit(121);
            });
            finished = true;
        });
        pid_t pid = 0;
        while (!finished && read(pid_pipe[0], &pid, sizeof pid) != sizeof pid)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        int unread = 1;
        while (!finished && ioctl(writer, FIONREAD, &unread) == 0 && unread != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!finished && pid != 0) {
            std::error_code error;
            for (std::filesystem::directory_iterator task("/proc/" + std::to_string(pid) + "/task",
                                                          error);
                 !error && task != std::filesystem::directory_iterator(); task.increment(error))
                ++run.threads;
        }
        close(writer);
        tool.join();
        close(pid_pipe[0]);
        close(pid_pipe[1]);
        return run;
    }
};

TEST_F(ScanAffinity, StartsAJobForEachProcessorItMayRunOn)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        GTEST_SKIP() << "the affinity mask cannot be read";
    const int processors = CPU_COUNT(&allowed);
    if (processors < 2)
        GTEST_SKIP() << "one processor to run on: no narrower mask to start fewer jobs under";
    // All but the last, so that the mask is narrower than the machine on
    // two processors too.
    cpu_set_t narrowed = allowed;
    for (std::size_t cpu = CPU_SETSIZE; cpu-- > 0;)
        if (CPU_ISSET(cpu, &narrowed)) {
            CPU_CLR(cpu, &narrowed);
            break;
        }
    unsigned jobs = static_cast<unsigned>(processors - 1);
    const unsigned quota =
        cgroup_processor_limit(text_of("/proc/self/cgroup").value_or(""), text_of);
    if (quota != 0 && quota < jobs)
        jobs = quota;
    const std::string as_asked = "-j" + std::to_string(jobs);
    const std::string one_more = "-j" + std::to_string(jobs + 1);
    const counted_run by_default = run_counting_threads({"entropy-scan", "fifo"}, narrowed);
    const counted_run asked =
        run_counting_threads({"entropy-scan", as_asked.c_str(), "fifo"}, narrowed);
    const counted_run more =
        run_counting_threads({"entropy-scan", one_more.c_str(), "fifo"}, narrowed);
    const outcome read_fifo{"0.00\t100\t1\tfifo\n", "", 0};
    EXPECT_EQ(by_default.result, read_fifo);
    EXPECT_EQ(asked.result, read_fifo);
    EXPECT_EQ(more.result, read_fifo);
    ASSERT_NE(asked.threads, 0) << "no threads counted in /proc";
    // Else the count could not tell the jobs apart.
    ASSERT_NE(asked.threads, more.threads);
    EXPECT_EQ(by_default.threads, asked.threads) << "default jobs, expected those of " << as_asked;
}

} // namespace
