// The scan: files read by several jobs at once, records written strictly in
// the order of the walk, so that the output is the same for any number of
// jobs.
#ifndef ENTROPY_SCAN_SCAN_H
#define ENTROPY_SCAN_SCAN_H

#include <string>

#include "settings.h"

// Measures every path of settings and writes the records on standard
// output, the messages on standard error. The exit status: 0 when every
// file was measured, 1 otherwise or when standard output failed.
int run_scan(const scan_settings &settings, const std::string &prog);

#endif
