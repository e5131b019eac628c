/*
 * Keeps records and messages in order by flushing standard output before a message is written. The
 * first failure of standard output sets failed_ and keeps its errno in error_; from then on
 * nothing more is written or flushed there. close comes last and turns that state into the final
 * message and the exit status.
 */
#include "standard_streams.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "messages.h"
#include "standard_output.h"
#include "system.h"

standard_streams::standard_streams(const std::string &prog, progress_line &progress,
                                   bool each_record_flushed)
    : prog_(prog), progress_(progress), each_record_flushed_(each_record_flushed)
{
}

// Through write_text, as a Windows console takes UTF-8 only as characters.
bool standard_streams::write(std::string_view records)
{
    // After a failure later records are refused, so none follows a gap.
    if (failed_)
        return false;
    if (write_text(stdout, records))
        return !each_record_flushed_ || flushed();
    error_ = errno;
    failed_ = true;
    return false;
}

bool standard_streams::fail(const std::string &what, const std::string &reason)
{
    // With standard output already failed the flush is skipped, but the message still goes out and
    // the result is false.
    if (!failed_ && !flushed())
        return false;
    // Kept until close, which returns it even when every record arrived.
    status_ = 1;
    progress_.erase();
    report_failure(prog_, what, reason);
    return !failed_;
}

// What was left out of a view, said as a message is, but no failure.
bool standard_streams::note(const std::string &what, const std::string &reason)
{
    const bool written = !failed_ && flushed();
    progress_.erase();
    report_failure(prog_, what, reason);
    return written;
}

void standard_streams::report_error(const std::string &reason)
{
    if (!failed_)
        flushed();
    progress_.erase();
    ::report_error(prog_, reason);
}

int standard_streams::close()
{
    // Status 0 promises that every record arrived.
    if (!failed_ && !close_standard_output()) {
        error_ = errno;
        failed_ = true;
    }
    if (!failed_)
        return status_;
    progress_.erase();
    report_failure(prog_, "standard output", std::strerror(error_));
    return 1;
}

bool standard_streams::flushed()
{
    if (std::fflush(stdout) == 0)
        return true;
    // errno is saved at once, as later calls may change it before close reports it.
    error_ = errno;
    failed_ = true;
    return false;
}
