// The line on a terminal that tells how far a long scan has come.
#ifndef ENTROPY_SCAN_PROGRESS_H
#define ENTROPY_SCAN_PROGRESS_H

#include <chrono>
#include <cstdint>

class progress_line {
public:
    // Shown only when standard error is a terminal.
    explicit progress_line(bool terminal);

    // Rewrites the line with the figures so far, once the scan has run a
    // second, and no more than four times a second.
    void update(std::int64_t files, std::int64_t bytes);

    // Takes the line away, before a message and at the end.
    void erase();

private:
    using clock = std::chrono::steady_clock;
    bool terminal_;
    bool shown_ = false;
    clock::time_point start_;
    clock::time_point last_;
};

#endif
