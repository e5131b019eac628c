// Where the sinks write: records on standard output, messages on standard
// error, each message after the records written before it.
#ifndef ENTROPY_SCAN_OUTPUT_H
#define ENTROPY_SCAN_OUTPUT_H

#include <string>
#include <string_view>

class scan_output {
public:
    virtual ~scan_output() = default;
    // Each returns false once standard output has failed.
    virtual bool write(std::string_view records) = 0;
    // "prog: what: reason": a failure makes the exit status 1, a note does
    // not. A failure is not told once standard output has failed.
    virtual bool fail(const std::string &what, const std::string &reason) = 0;
    virtual bool note(const std::string &what, const std::string &reason) = 0;
};

#endif
