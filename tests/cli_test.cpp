// End-to-end checks of the built tool: stdout, stderr and exit status, byte
// for byte.
#include "byte_strings.h"
#include "system_facts.h"
#include "tool_process.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The calls of one kind that this process and its reaped children have made,
// as Linux counts them: "syscr:" to read, "syscw:" to write; -1 elsewhere.
long calls_counted(const char *key)
{
    std::ifstream io("/proc/self/io");
    std::string name;
    long count = 0;
    while (io >> name >> count)
        if (name == key)
            return count;
    return -1;
}

// Why the writes that a message takes cannot be counted here, or nullptr.
const char *error_writes_uncounted()
{
    if (!system_counts_error_writes())
        return "this system counts no writes of a process";
    if (under_sanitizer())
        return "the sanitizers' runtime writes too";
    return nullptr;
}

std::string report(std::size_t size, const std::string &entropy, int percent)
{
    return "le fichier fait " + std::to_string(size) + " octets et a une entropie de " + entropy +
           " bits par octet\n"
           "Un codage optimal am\xc3\xa9liorerait le stockage de ce fichier de " +
           std::to_string(percent) + " %\n";
}

// Each test gets a scratch directory, and the tool runs inside it so that
// messages name short relative paths.
class Cli : public testing::Test {
protected:
    void SetUp() override
    {
        dir_ = make_scratch_directory();
        ASSERT_FALSE(dir_.empty());
    }

    void TearDown() override { fs::remove_all(dir_); }

    void write(const char *name, const std::string &bytes) const
    {
        std::ofstream(dir_ / utf8_path(name), std::ios::binary) << bytes;
    }

    // A file of zeros zero bytes, a hole that takes no disk space, then tail.
    void write_sparse(const char *name, std::size_t zeros, const std::string &tail) const
    {
        write(name, "");
        fs::resize_file(dir_ / utf8_path(name), zeros);
        std::ofstream(dir_ / utf8_path(name), std::ios::binary | std::ios::app) << tail;
    }

    outcome run(const std::vector<const char *> &argv,
                standard_output output = standard_output::captured) const
    {
        return run_tool(ENTROPY_PROGRAM, argv, dir_, output);
    }

    // Runs the tool, and counts the writes that its standard error took: as
    // the system tells them apart, else as the calls to write that the tool
    // made, which here only its standard error takes.
    outcome run_counting_error_writes(const std::vector<const char *> &argv, long *writes) const
    {
        const long before = calls_counted("syscw:");
        const outcome result = run_tool_counting_error_writes(ENTROPY_PROGRAM, argv, dir_, writes);
        if (*writes < 0 && before >= 0)
            *writes = calls_counted("syscw:") - before;
        return result;
    }

    fs::path dir_;
};

struct report_case {
    const char *name;
    std::string bytes;
    const char *entropy;
    int percent;
};

const report_case report_cases[] = {
    {"one_nul_byte", std::string(1, '\0'), "0.00", 100},
    {"ten_bytes_of_one_value", std::string(10, 'x'), "0.00", 100},
    // A slightly negative entropy keeps its sign when printed.
    {"4095_bytes_of_one_value", std::string(4095, 'x'), "-0.00", 100},
    {"19_bytes_of_one_value", std::string(19, 'x'), "-0.00", 100},
    {"100000_bytes_of_one_value", std::string(100000, 'x'), "0.00", 99},
    {"two_values_once", "ab", "1.00", 87},
    {"a_a_b", "aab", "0.92", 88},
    {"three_values_once", "abc", "1.58", 80},
    {"hello_world", "hello world\n", "3.02", 62},
    {"nul_bytes_among_text", std::string("a\0b\0", 4), "1.50", 81},
    // Read in text mode, Windows would count CR LF as one byte and stop at 0x1A.
    {"line_ends_and_substitute",
     "ab\r\ncd\r\n\r\n\rx\n\x1a"
     "EFGH\r\n",
     "3.16", 60},
    // 2.125 exactly: a tie that the C library rounds to even, not away.
    {"tie_rounds_to_even", runs({8, 2, 2, 2, 1, 1}), "2.12", 73},
    // 91.99999: a multiply rounded before the subtraction would give 92.
    {"percent_in_one_rounding", runs({345, 16, 31}), "0.64", 91},
    {"sixteen_values_three_times", repeated('a', 16, 3), "4.00", 50},
    {"sixteen_values_five_times", repeated('a', 16, 5), "4.00", 49},
    {"high_bytes_once", repeated(0x80, 128, 1), "7.00", 12},
    {"all_256_values_once", repeated(0, 256, 1), "8.00", 0},
    {"all_256_values_three_times", repeated(0, 256, 3), "8.00", 0},
    // Order does not count: 1 MiB of 0 to 255 over and over, which gzip
    // packs into 4 kB, gives the figure of random bytes.
    {"bytes_0_to_255_over_1_MiB", repeated(0, 256, 4096), "8.00", 0},
    {"empty_file", "", "nan", 0},
};

class CliReport : public Cli, public testing::WithParamInterface<report_case> {};

TEST_P(CliReport, PrintsSizeEntropyAndPercent)
{
    const report_case &c = GetParam();
    write("input", c.bytes);
    EXPECT_EQ(run({"entropy", "input"}),
              (outcome{report(c.bytes.size(), c.entropy, c.percent), "", 0}));
}

INSTANTIATE_TEST_SUITE_P(Cases, CliReport, testing::ValuesIn(report_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

// Longer than the 4 KiB that msvcrt or glibc would buffer by themselves,
// shorter than the 8 KiB that the tool gives stderr: plain letters, which
// messages show as they are.
const std::string name_of_5000_bytes(5000, 'n');
const std::string name_of_8000_bytes(8000, 'n');
// Longer than any buffer a message goes through.
const std::string name_of_20000_bytes(20000, 'n');

struct failure_case {
    const char *name;
    std::vector<const char *> argv; // empty: no argument vector at all
    std::string err;
};

// Why the tool cannot be started with the case's argument vector here, or
// nullptr.
const char *cannot_start(const failure_case &c)
{
    if (!c.argv.empty())
        return nullptr;
    if (!starts_without_argument_vector())
        return "this system starts no program without an argument vector";
    if (under_emulator())
        return "the emulator starts no program without an argument vector";
    return nullptr;
}

const failure_case failure_cases[] = {
    {"no_file_argument", {"/opt/bin/ent"}, "Usage: /opt/bin/ent <filename>\n"},
    {"no_argument_vector", {}, "Usage: entropy <filename>\n"},
    {"empty_program_name", {""}, "Usage: entropy <filename>\n"},
    {"missing_file",
     {"./bin/entropy", "missing"},
     "./bin/entropy: missing: No such file or directory\n"},
    {"directory",
     {"entropy", "directory"},
     std::string("entropy: directory: ") + std::strerror(directory_open_error) + "\n"},
    {"program_name_of_5000_bytes",
     {name_of_5000_bytes.c_str()},
     "Usage: " + name_of_5000_bytes + " <filename>\n"},
    {"program_name_of_8000_bytes",
     {name_of_8000_bytes.c_str()},
     "Usage: " + name_of_8000_bytes + " <filename>\n"},
    // The program's name is outside input too, shown as file names are: a
    // link named so would otherwise drive the terminal or break the line.
    {"program_name_with_escape_sequence",
     {"./ent\x1b[31mropy"},
     "Usage: ./ent\\033[31mropy <filename>\n"},
    {"program_name_with_newline", {"ent\nropy"}, "Usage: ent\\012ropy <filename>\n"},
    {"program_name_with_escape_sequence_missing_file",
     {"./ent\x1b[31mropy", "missing"},
     "./ent\\033[31mropy: missing: No such file or directory\n"},
    {"program_name_with_newline_missing_file",
     {"ent\nropy", "missing"},
     "ent\\012ropy: missing: No such file or directory\n"},
};

class CliFailure : public Cli, public testing::WithParamInterface<failure_case> {};

TEST_P(CliFailure, ExplainsOnStderrAndExitsOne)
{
    const failure_case &c = GetParam();
    if (const char *why = cannot_start(c))
        GTEST_SKIP() << why;
    fs::create_directory(dir_ / "directory");
    EXPECT_EQ(run(c.argv), (outcome{"", c.err, 1}));
}

// Written in pieces, a message still leaves in one write, so that the lines
// of tools run at once cannot interleave.
TEST_P(CliFailure, LeavesInOneWrite)
{
    const failure_case &c = GetParam();
    if (const char *why = cannot_start(c))
        GTEST_SKIP() << why;
    if (const char *why = error_writes_uncounted())
        GTEST_SKIP() << why;
    fs::create_directory(dir_ / "directory");
    long writes = 0;
    EXPECT_EQ(run_counting_error_writes(c.argv, &writes), (outcome{"", c.err, 1}));
    EXPECT_EQ(writes, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, CliFailure, testing::ValuesIn(failure_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

struct name_case {
    const char *name;
    const char *path; // a file that does not exist
    std::string err;
    bool outside_utf8 = false; // the path holds bytes outside UTF-8
};

// Why the case's path cannot be given to the tool here, or nullptr.
const char *cannot_pass(const name_case &c)
{
    if (c.outside_utf8 && !arguments_hold_any_byte())
        return "a command line here holds no bytes outside UTF-8";
    return nullptr;
}

std::string no_such_file(const std::string &shown)
{
    return "entropy: " + shown + ": No such file or directory\n";
}

// Messages show file names through the escaping that shown_name_test pins
// rule by rule; these show that messages use it.
const name_case name_cases[] = {
    {"accented", "r\xc3\xa9sum\xc3\xa9.txt", no_such_file("r\xc3\xa9sum\xc3\xa9.txt")},
    {"cyrillic_and_cjk", "\xd1\x84\xd0\xb0\xd0\xb9\xd0\xbb-\xe6\x96\x87\xe4\xbb\xb6",
     no_such_file("\xd1\x84\xd0\xb0\xd0\xb9\xd0\xbb-\xe6\x96\x87\xe4\xbb\xb6")},
    {"terminal_title_escape", "\x1b]0;owned\x07x",
     std::string("entropy: \\033]0;owned\\007x: ") + std::strerror(control_name_error) + "\n"},
    {"newline_posing_as_a_report", "a\nle fichier fait 0 octets",
     std::string("entropy: a\\012le fichier fait 0 octets: ") + std::strerror(control_name_error) +
         "\n"},
    {"byte_outside_utf8", "a\xffz", no_such_file("a\\377z"), true},
    {"backslash", "a\\012b", no_such_file("a\\\\012b")},
    {"name_of_8000_bytes", name_of_8000_bytes.c_str(),
     "entropy: " + name_of_8000_bytes + ": " + std::strerror(long_name_error) + "\n"},
};

class CliName : public Cli, public testing::WithParamInterface<name_case> {};

TEST_P(CliName, IsWrittenOnOneLineWithoutControlBytes)
{
    const name_case &c = GetParam();
    if (const char *why = cannot_pass(c))
        GTEST_SKIP() << why;
    EXPECT_EQ(run({"entropy", c.path}), (outcome{"", c.err, 1}));
}

TEST_P(CliName, IsShownInOneWrite)
{
    const name_case &c = GetParam();
    if (const char *why = cannot_pass(c))
        GTEST_SKIP() << why;
    if (const char *why = error_writes_uncounted())
        GTEST_SKIP() << why;
    long writes = 0;
    EXPECT_EQ(run_counting_error_writes({"entropy", c.path}, &writes), (outcome{"", c.err, 1}));
    EXPECT_EQ(writes, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, CliName, testing::ValuesIn(name_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

// A message longer than its buffer leaves in several writes, but whole.
TEST_F(Cli, WritesAMessageLongerThanItsBufferWhole)
{
    EXPECT_EQ(
        run({"entropy", name_of_20000_bytes.c_str()}),
        (outcome{"",
                 "entropy: " + name_of_20000_bytes + ": " + std::strerror(long_name_error) + "\n",
                 1}));
}

TEST_F(Cli, MeasuresOnlyTheFirstArgument)
{
    write("input", "aab");
    EXPECT_EQ(run({"entropy", "input", "missing", "--help"}),
              (outcome{report(3, "0.92", 88), "", 0}));
}

// A name outside ASCII reaches the file as it is, on every system.
TEST_F(Cli, MeasuresAFileWithANameOutsideAscii)
{
    const char *name = "\xd1\x84\xd0\xb0\xd0\xb9\xd0\xbb-\xe6\x96\x87\xe4\xbb\xb6-\xf0\x9f\x94\x92";
    write(name, "aab");
    EXPECT_EQ(run({"entropy", name}), (outcome{report(3, "0.92", 88), "", 0}));
}

TEST_F(Cli, FailsWhenTheReportCannotBeWritten)
{
    if (!has_unwritable_output())
        GTEST_SKIP() << "this system has no file that takes no bytes";
    write("input", "aab");
    EXPECT_EQ(run({"entropy", "input"}, standard_output::unwritable),
              (outcome{"",
                       std::string("entropy: standard output: ") +
                           std::strerror(unwritable_output_error) + "\n",
                       1}));
}

// Past 2^24 bytes the total is rounded to single precision before it
// divides; unrounded, this file would print 0.00 and 99 %.
TEST_F(Cli, RoundsATotalPast2To24ToSinglePrecision)
{
    write_sparse("input", 16781204, "x");
    EXPECT_EQ(run({"entropy", "input"}), (outcome{report(16781205, "-0.00", 100), "", 0}));
}

// The tool reads through a 64 KiB buffer: 64 MiB in about a thousand calls,
// not the 16,384 of the 4 KiB block that the C library would take.
TEST_F(Cli, Reads64KiBACall)
{
    if (!system_counts_reads())
        GTEST_SKIP() << "this system counts no reads of a process";
    const std::size_t size = std::size_t{64} << 20;
    write_sparse("input", size, "");
    const long before = calls_counted("syscr:");
    ASSERT_GE(before, 0);
    EXPECT_EQ(run({"entropy", "input"}), (outcome{report(size, "0.00", 100), "", 0}));
    EXPECT_LE(calls_counted("syscr:") - before, 1024 + 64);
}

// Reads more than 2 GiB, which takes seconds.
TEST_F(Cli, LargeFileCountsPast32Bits)
{
    const std::size_t size = (std::size_t{1} << 31) + 1;
    write_sparse("input", size, "");
    EXPECT_EQ(run({"entropy", "input"}), (outcome{report(size, "0.00", 100), "", 0}));
}

} // namespace
