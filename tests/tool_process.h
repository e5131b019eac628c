// Starting the built programs for the end-to-end tests, as each system
// starts a program, and what each system answers where they differ.
#ifndef ENTROPY_TESTS_TOOL_PROCESS_H
#define ENTROPY_TESTS_TOOL_PROCESS_H

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

struct outcome {
    std::string out;
    std::string err;
    int status; // exit status, or 128 + the signal that killed the tool

    bool operator==(const outcome &) const = default;
};

inline void PrintTo(const outcome &o, std::ostream *os)
{
    *os << "{status " << o.status << ", stdout " << testing::PrintToString(o.out) << ", stderr "
        << testing::PrintToString(o.err) << "}";
}

inline std::string read_file(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The path that a name in UTF-8 stands for, on every system: a path made
// from a char string takes the bytes one by one on Windows.
inline std::filesystem::path utf8_path(std::string_view name)
{
    return std::u8string(name.begin(), name.end());
}

// A new empty directory for one test's files.
std::filesystem::path make_scratch_directory();

// Where the tool's standard output goes: to a file that the outcome holds,
// or to one that takes no bytes.
enum class standard_output { captured, unwritable };

// Runs the built program, at its path, in dir with exactly argv, argv[0]
// included; a cross build's program runs under the build's emulator. An
// empty argv starts it with no argument vector at all.
outcome run_tool(const char *program, const std::vector<const char *> &argv,
                 const std::filesystem::path &dir,
                 standard_output output = standard_output::captured);

// Runs the program as run_tool does, calling prepare in the new process
// just before the program starts in it: to close a standard stream or lower
// a limit. POSIX systems only.
outcome run_tool_prepared(const char *program, const std::vector<const char *> &argv,
                          const std::filesystem::path &dir, const std::function<void()> &prepare);

// Runs the program as run_tool does. Where the system keeps the writes to
// its standard error apart (Windows: a message pipe, one message a write),
// *writes is their number; elsewhere -1.
outcome run_tool_counting_error_writes(const char *program, const std::vector<const char *> &argv,
                                       const std::filesystem::path &dir, long *writes);

// The errors the system gives where systems differ: for a directory opened
// as a file, for a missing file whose name holds a control character or
// runs to thousands of bytes, and for a report that the unwritable standard
// output does not take. Their wording is the C library's own (musl says
// "Filename too long" where glibc says "File name too long").
extern const int directory_open_error;
extern const int control_name_error;
extern const int long_name_error;
extern const int unwritable_output_error;

#endif
