// The sinks' output on the process's standard output and standard error,
// with the progress line taken away before each message.
#ifndef ENTROPY_SCAN_STANDARD_STREAMS_H
#define ENTROPY_SCAN_STANDARD_STREAMS_H

#include <string>
#include <string_view>

#include "output.h"
#include "progress.h"

class standard_streams : public scan_output {
public:
    // Records leave as they are written when each_record_flushed, as a
    // reader at a terminal waits for each; else in large writes.
    standard_streams(const std::string &prog, progress_line &progress, bool each_record_flushed);

    bool write(std::string_view records) override;
    bool fail(const std::string &what, const std::string &reason) override;
    bool note(const std::string &what, const std::string &reason) override;

    // "prog: reason", of a failure that ends the scan.
    void report_error(const std::string &reason);

    void erase_progress() { progress_.erase(); }

    // Closes standard output, and tells when it failed. The exit status: 0
    // when every record arrived and nothing failed.
    int close();

private:
    // Writes out the records so far, so that a message comes after them.
    bool flushed();

    const std::string &prog_;
    progress_line &progress_;
    int status_ = 0;
    bool failed_ = false; // standard output
    int error_ = 0;       // errno of the write to standard output that failed
    bool each_record_flushed_;
};

#endif
