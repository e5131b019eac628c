// Sums of 128 bits, for the products of bytes over files of some hundred
// TB, which pass 2^64: the same type and the same rounding to double on
// every target, 32-bit ones included, which have no __int128.
#ifndef ENTROPY_SCAN_WIDE_COUNT_H
#define ENTROPY_SCAN_WIDE_COUNT_H

#include <boost/multiprecision/cpp_int.hpp>

using wide_count = boost::multiprecision::uint128_t;

// The double nearest value, ties to even, as a conversion of 64 bits gives.
double to_double(const wide_count &value);

#endif
