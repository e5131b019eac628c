// entropy-scan at a terminal: a pseudo-terminal of a known width on
// standard output or on standard error in turn, the other stream a file.
#include "scan_fixture.h"
#include "system_facts.h"
#include "terminal_process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

class ScanTerminal : public Scan {
protected:
    void SetUp() override
    {
        Scan::SetUp();
        if (under_emulator())
            GTEST_SKIP() << "the program is started on the terminal directly, not through the "
                            "emulator";
    }

    std::string at(const char *name) const { return (dir_ / name).string(); }
};

struct width_case {
    const char *name;
    terminal_stream on_terminal;
    unsigned short terminal_columns;
    const char *columns_variable; // null: unset
    std::size_t width;
};

// The width is standard output's terminal's, never standard error's; else
// COLUMNS's, from 1 up; else 80.
const width_case width_cases[] = {
    {"output_terminal", terminal_stream::output, 30, nullptr, 30},
    {"output_terminal_before_columns", terminal_stream::output, 30, "50", 30},
    {"error_terminal_alone", terminal_stream::error, 30, nullptr, 80},
    {"error_terminal_and_columns", terminal_stream::error, 30, "50", 50},
    {"columns_0", terminal_stream::error, 30, "0", 80},
    {"columns_1", terminal_stream::error, 30, "1", 1},
    {"columns_40", terminal_stream::error, 30, "40", 40},
};

class ScanTerminalWidth : public ScanTerminal, public testing::WithParamInterface<width_case> {};

// What standard error holds but the progress line, which a loaded machine
// may take over a second to show, and its erasing at the end.
std::string without_progress(const std::string &err)
{
    static const std::regex progress("\r[0-9]+ files, [0-9]+ MiB, [0-9]+ MiB/s\x1b\\[K|\r\x1b\\[K");
    return std::regex_replace(err, progress, "");
}

// 64 KiB of zeros: every column at the lowest level, the line as wide as
// the chart.
TEST_P(ScanTerminalWidth, ChartsAtTheWidthOfStandardOutput)
{
    const width_case &c = GetParam();
    write("zeros", std::string(64 << 10, '\0'));
    terminal_process tool(SCAN_PROGRAM, {"entropy-scan", "--chart", "zeros"}, dir_, c.on_terminal,
                          c.terminal_columns, c.columns_variable);
    const outcome result = tool.finish();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(without_progress(result.err), "");
    const std::size_t line_end = result.out.find('\n');
    ASSERT_NE(line_end, std::string::npos) << result.out;
    EXPECT_EQ(result.out.substr(line_end + 1), repeat("\u2581", c.width) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, ScanTerminalWidth, testing::ValuesIn(width_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

// Bytes into a FIFO, a little at a time, until stopped; then its end.
class fifo_feeder {
public:
    explicit fifo_feeder(const std::string &path)
        : thread_([this, path] {
              const int fd = open(path.c_str(), O_WRONLY);
              if (fd < 0)
                  return;
              const std::string chunk(64 << 10, 'x');
              while (!stop_)
                  if (::write(fd, chunk.data(), chunk.size()) < 0 ||
                      (std::this_thread::sleep_for(std::chrono::milliseconds(20)), false))
                      break;
              close(fd);
          })
    {
    }
    ~fifo_feeder() { stop(); }

    void stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The progress line is for a terminal on standard error: the scan of a FIFO
// fed until the line shows there.
TEST_F(ScanTerminal, ShowsProgressOnStandardErrorsTerminal)
{
    ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);
    terminal_process tool(SCAN_PROGRAM, {"entropy-scan", "fifo"}, dir_, terminal_stream::error, 80,
                          nullptr);
    fifo_feeder feeder(at("fifo"));
    EXPECT_TRUE(tool.terminal_shows(" MiB/s\033[K"));
    feeder.stop();
    const outcome result = tool.finish();
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("\tfifo\n"), std::string::npos) << result.out;
    EXPECT_EQ(result.err.rfind("\r\033[K"), result.err.size() - 4)
        << "the line is erased at the end";
}

// With standard output alone on a terminal, no progress line anywhere:
// the FIFO is fed past the second after which the line would show.
TEST_F(ScanTerminal, ShowsNoProgressForStandardOutputsTerminal)
{
    ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);
    terminal_process tool(SCAN_PROGRAM, {"entropy-scan", "fifo"}, dir_, terminal_stream::output, 80,
                          nullptr);
    {
        fifo_feeder feeder(at("fifo"));
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    }
    const outcome result = tool.finish();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out.find('\r'), std::string::npos) << result.out;
}

// On a terminal each record leaves when its turn comes: the one before a
// FIFO that has no writer yet is shown while the FIFO waits, the one after
// only once it has been read. One job: more open the paths ahead of their
// turn, the FIFO among them.
TEST_F(ScanTerminal, WritesEachRecordAsItsTurnComes)
{
    write("aab", "aab");
    ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);
    terminal_process tool(SCAN_PROGRAM, {"entropy-scan", "-j1", "aab", "fifo", "aab"}, dir_,
                          terminal_stream::output, 80, nullptr);
    EXPECT_TRUE(tool.terminal_shows("0.92\t88\t3\taab\n"));
    const int fd = open(at("fifo").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, "aab", 3), 3);
    close(fd);
    EXPECT_EQ(tool.finish(),
              (outcome{"0.92\t88\t3\taab\n0.92\t88\t3\tfifo\n0.92\t88\t3\taab\n", "", 0}));
}

} // namespace
