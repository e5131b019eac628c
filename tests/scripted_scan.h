// A scan run through run_scan in a child process over a scripted tree:
// run_scan closes standard output, and the child's threads leave nothing
// behind in the test.
#ifndef ENTROPY_TESTS_SCRIPTED_SCAN_H
#define ENTROPY_TESTS_SCRIPTED_SCAN_H

#include "scripted_file_system.h"
#include "settings.h"

#include <ostream>
#include <string>
#include <vector>

struct scan_outcome {
    std::string out;
    std::string err;
    int status; // exit status, or 128 + the signal that killed the child

    bool operator==(const scan_outcome &) const = default;
};

void PrintTo(const scan_outcome &outcome, std::ostream *os);

// Scans settings.paths over tree as entropy-scan does; *calls, when given,
// receives the log of the calls the scan made.
scan_outcome run_scripted_scan(scripted_tree tree, const scan_settings &settings,
                               std::vector<std::string> *calls = nullptr);

#endif
