// The records that entropy-scan writes, one a file, in each format.
#ifndef ENTROPY_SCAN_RECORDS_H
#define ENTROPY_SCAN_RECORDS_H

#include <string>

#include "entropy.h"
#include "settings.h"

// What the format writes before the first record: the csv header, else
// nothing.
std::string records_header(const scan_settings &settings);

// The record of the file named name (its bytes as given or walked) whose
// bytes gave result.
std::string format_record(const scan_settings &settings, const std::string &name,
                          const entropy_result &result);

// Whether the file's entropy lies within the bounds asked for, compared
// before rounding. An empty file lies within none.
bool within_bounds(const scan_settings &settings, const entropy_result &result);

#endif
