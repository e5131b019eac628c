// An entropy as a user types it for --min, --max and --regions.
#ifndef ENTROPY_SCAN_BITS_PER_BYTE_H
#define ENTROPY_SCAN_BITS_PER_BYTE_H

#include <string_view>

// Decimal digits with at most one point among or around them, from 0 to 8
// bits per byte, nothing else: no sign, exponent, blank, hexadecimal, inf
// or nan, which strtod would take. The range is read from the digits, so
// that 8.0000000000000000001, which rounds to 8, is refused too.
bool parse_bits_per_byte(std::string_view text, double *value);

#endif
