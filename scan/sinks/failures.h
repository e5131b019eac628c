// The message of each file that could not be measured.
#ifndef ENTROPY_SCAN_FAILURES_H
#define ENTROPY_SCAN_FAILURES_H

#include <string>

#include "measurement_sink.h"
#include "output.h"

// An errno value's text, or that of one of walk.h's failures.
const char *failure_reason(int error);

class failure_messages : public measurement_sink {
public:
    explicit failure_messages(scan_output &output) : output_(output) {}

    bool file_failed(const std::string &name, int error) override
    {
        return output_.fail(name, failure_reason(error));
    }

private:
    scan_output &output_;
};

#endif
