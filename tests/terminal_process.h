// Starting entropy-scan with standard output or standard error on a
// pseudo-terminal of a known size, the other stream on a file, for the
// tests of what the program does at a terminal. POSIX systems only.
#ifndef ENTROPY_TESTS_TERMINAL_PROCESS_H
#define ENTROPY_TESTS_TERMINAL_PROCESS_H

#include "tool_process.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

enum class terminal_stream { output, error };

class terminal_process {
public:
    // Starts program in dir with argv, the stream on a terminal of columns
    // columns, and COLUMNS set to columns_variable, or unset when null. The
    // terminal is raw: its bytes are the program's, no newline made CR LF.
    terminal_process(const char *program, const std::vector<const char *> &argv,
                     const std::filesystem::path &dir, terminal_stream on_terminal,
                     unsigned short columns, const char *columns_variable);
    ~terminal_process();
    terminal_process(const terminal_process &) = delete;
    terminal_process &operator=(const terminal_process &) = delete;

    // Reads the terminal until text has come; false when the program ended
    // or a minute passed first. A guard against a hang, not a measure.
    bool terminal_shows(std::string_view text);

    // Waits for the program to end: the terminal's bytes as the stream on
    // it, the file's as the other.
    outcome finish();

private:
    enum class terminal_read { bytes, nothing, end };
    // Reads what the terminal has within timeout_ms.
    terminal_read read_terminal(int timeout_ms);

    std::filesystem::path dir_;
    terminal_stream on_terminal_;
    int terminal_ = -1; // the controlling side
    pid_t pid_ = -1;
    std::string shown_; // read from the terminal so far
};

#endif
