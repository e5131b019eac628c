// POSIX only: the child is forked, its streams temporary files that the
// parent reads once it has exited.
#include "scripted_scan.h"

#include "scan.h"
#include "system.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Takes over file and closes it, so each stream can be read back only once.
std::string read_back(std::FILE *file)
{
    // The child inherited this descriptor and moved the offset that both processes share, so
    // without the rewind reading would begin where the child stopped writing.
    std::rewind(file);
    std::string text;
    char buffer[4096];
    std::size_t length;
    while ((length = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, length);
    std::fclose(file);
    return text;
}

// Text after the last newline is dropped; the log ends each call with one, so "a\nb\n" gives "a"
// and "b".
std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// In the child: the scan, then the log, then an exit that runs nothing of
// the test's own.
[[noreturn]] void scan_in_child(scripted_tree tree, const scan_settings &settings, std::FILE *out,
                                std::FILE *err, std::FILE *log)
{
    // run_scan writes to the process's own streams, so descriptors 1 and 2 must lead to the
    // temporary files before it runs.
    if (dup2(fileno(out), STDOUT_FILENO) < 0 || dup2(fileno(err), STDERR_FILENO) < 0)
        _exit(125);
    install_scripted_tree(std::move(tree));
    prepare_standard_streams();
    const int status = run_scan(settings, "entropy-scan");
    // _exit flushes no stdio buffer, so whatever stderr and log still hold would be lost without
    // these flushes.
    std::fflush(stderr);
    for (const std::string &call : scripted_calls())
        std::fprintf(log, "%s\n", call.c_str());
    std::fflush(log);
    _exit(status);
}

} // namespace

void PrintTo(const scan_outcome &outcome, std::ostream *os)
{
    *os << "{status " << outcome.status << ", stdout " << testing::PrintToString(outcome.out)
        << ", stderr " << testing::PrintToString(outcome.err) << "}";
}

scan_outcome run_scripted_scan(scripted_tree tree, const scan_settings &settings,
                               std::vector<std::string> *calls)
{
    std::FILE *out = std::tmpfile();
    std::FILE *err = std::tmpfile();
    std::FILE *log = std::tmpfile();
    if (out == nullptr || err == nullptr || log == nullptr) {
        for (std::FILE *file : {out, err, log})
            if (file != nullptr)
                std::fclose(file);
        return {"", "no temporary file", -1};
    }
    // What the test's streams hold would otherwise leave twice.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child == 0)
        scan_in_child(std::move(tree), settings, out, err, log);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return {"", "no child", -1};
    // Braces evaluate in order, and waitpid has returned by now, so both files are complete. A
    // child killed by signal 11 gives 128 + 11 = 139.
    scan_outcome outcome{read_back(out), read_back(err),
                         WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
    // The log is read even when calls is null, because read_back is also what closes it.
    const std::vector<std::string> logged = lines_of(read_back(log));
    if (calls != nullptr)
        *calls = logged;
    return outcome;
}
