// The records that entropy-scan writes, one a file, in each format.
#ifndef ENTROPY_SCAN_RECORDS_H
#define ENTROPY_SCAN_RECORDS_H

#include <cstdint>
#include <string>

#include "entropy.h"
#include "settings.h"

// What the format writes before the first record: the csv header, of the
// records asked for, else nothing.
std::string records_header(const scan_settings &settings);

// The record of the file named name (its bytes as given or walked) whose
// bytes gave result.
std::string format_record(const scan_settings &settings, const std::string &name,
                          const entropy_result &result);

// The record of the block of the file named name from offset, length bytes
// long, whose bytes gave result.
std::string format_block_record(const scan_settings &settings, const std::string &name,
                                std::int64_t offset, std::int64_t length,
                                const entropy_result &result);

// The record of the run of blocks from start up to end, one past its last
// byte.
std::string format_region_record(const scan_settings &settings, const std::string &name,
                                 std::int64_t start, std::int64_t end,
                                 const entropy_result &result);

// Whether the file's entropy lies within the bounds asked for, compared
// before rounding. An empty file lies within none.
bool within_bounds(const scan_settings &settings, const entropy_result &result);

#endif
