// What the end-to-end checks of entropy-scan share: a scratch directory
// that the tool runs in, and entropy itself to compare with.
#ifndef ENTROPY_TESTS_SCAN_FIXTURE_H
#define ENTROPY_TESTS_SCAN_FIXTURE_H

#include "tool_process.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// entropy's report holds "de E bits par octet" and "de P %": taken from it,
// they make the record that entropy-scan must print.
inline std::string record_from_report(const std::string &report, std::size_t size, const char *name)
{
    const std::string before_entropy = "une entropie de ";
    const std::size_t start = report.find(before_entropy) + before_entropy.size();
    const std::string figure = report.substr(start, report.find(' ', start) - start);
    const std::size_t percent_end = report.rfind(" %");
    const std::size_t percent_start = report.rfind(' ', percent_end - 1) + 1;
    // Where entropy prints nan and a saving of 0, the record has no figure.
    if (figure == "nan")
        return "\t\t" + std::to_string(size) + "\t" + name + "\n";
    return figure + "\t" + report.substr(percent_start, percent_end - percent_start) + "\t" +
           std::to_string(size) + "\t" + name + "\n";
}

// A usage error as entropy-scan writes it: the problem, then the hint.
inline std::string try_help(const std::string &problem)
{
    return "entropy-scan: " + problem + "\nTry 'entropy-scan --help' for more information.\n";
}

// text, times times over.
inline std::string repeat(const std::string &text, std::size_t times)
{
    std::string repeated;
    for (std::size_t i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

class Scan : public testing::Test {
protected:
    void SetUp() override
    {
        dir_ = make_scratch_directory();
        ASSERT_FALSE(dir_.empty());
    }

    void TearDown() override { std::filesystem::remove_all(dir_); }

    void write(const char *name, const std::string &bytes) const
    {
        std::ofstream(dir_ / utf8_path(name), std::ios::binary) << bytes;
    }

    // A file of zeros zero bytes, a hole that takes no disk space, then tail.
    void write_sparse(const char *name, std::size_t zeros, const std::string &tail) const
    {
        write(name, "");
        std::filesystem::resize_file(dir_ / utf8_path(name), zeros);
        std::ofstream(dir_ / utf8_path(name), std::ios::binary | std::ios::app) << tail;
    }

    void make_directory(const char *name) const
    {
        std::filesystem::create_directory(dir_ / utf8_path(name));
    }

    outcome run(const std::vector<const char *> &argv,
                standard_output output = standard_output::captured) const
    {
        return run_tool(SCAN_PROGRAM, argv, dir_, output);
    }

    // Runs entropy itself, whose figures entropy-scan must print.
    outcome run_reference(const std::vector<const char *> &argv) const
    {
        return run_tool(ENTROPY_PROGRAM, argv, dir_);
    }

    std::filesystem::path dir_;
};

#endif
