// The message of each file that could not be measured.
#ifndef ENTROPY_SCAN_FAILURES_H
#define ENTROPY_SCAN_FAILURES_H

#include <string>

#include "measurement_sink.h"
#include "output.h"
#include "walk.h"

// An errno value's text, or that of one of walk.h's failures.
const char *failure_reason(int error);

class failure_messages : public measurement_sink {
public:
    explicit failure_messages(scan_output &output) : output_(output) {}

    // A pseudo file system left out of a walk is said, but no failure.
    bool file_failed(const std::string &name, int error) override
    {
        if (error == pseudo_file_system)
            return output_.note(name, pseudo_file_system_note);
        return output_.fail(name, failure_reason(error));
    }

private:
    scan_output &output_;
};

#endif
