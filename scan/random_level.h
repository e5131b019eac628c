// The level of --random and --regions=random:ALPHA as a user types it.
#ifndef ENTROPY_SCAN_RANDOM_LEVEL_H
#define ENTROPY_SCAN_RANDOM_LEVEL_H

#include <string_view>

// The level when none is given.
inline constexpr double default_random_level = 0.001;

// The range taken, for the refusal.
inline constexpr char random_level_range[] = "a decimal number above 0 and below 0.5";

// Decimal digits with one point at most, nothing else, above 0 and below
// 0.5: at 0 nothing would be refused, from 0.5 on everything.
bool parse_random_level(std::string_view text, double *level);

#endif
