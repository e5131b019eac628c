// The line on a terminal that tells how far a long scan has come.
#ifndef ENTROPY_SCAN_PROGRESS_H
#define ENTROPY_SCAN_PROGRESS_H

#include <chrono>
#include <cstdint>

#include "measurement_sink.h"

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

// Shows the files handed on and the bytes read on a progress line.
class progress_sink : public measurement_sink {
public:
    explicit progress_sink(progress_line &line) : line_(line) {}

    bool file_measured(const file_measurement &) override { return counted(); }
    bool file_failed(const std::string &, int) override { return counted(); }
    void bytes_read(std::int64_t total) override { line_.update(files_, total); }

private:
    bool counted()
    {
        ++files_;
        return true;
    }

    progress_line &line_;
    std::int64_t files_ = 0;
};

#endif
