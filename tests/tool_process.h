// Starting the built tool for the end-to-end tests, as each system starts a
// program, and what each system answers where they differ.
#ifndef ENTROPY_TESTS_TOOL_PROCESS_H
#define ENTROPY_TESTS_TOOL_PROCESS_H

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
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

// A new empty directory for one test's files.
std::filesystem::path make_scratch_directory();

// Runs the tool in dir with exactly argv, argv[0] included, standard output
// going to stdout_path when one is given. An empty argv starts it with no
// argument vector at all.
outcome run_tool(const std::vector<const char *> &argv, const std::filesystem::path &dir,
                 const char *stdout_path = nullptr);

// The reason the system gives for not opening a directory as a file.
extern const char *const directory_open_failure;

#endif
