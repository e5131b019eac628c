// The Monte Carlo estimate's test of groups of 6 bytes, a pass over the
// bytes of its own, and so made fast apart: x from a group's first 3
// bytes, y from its last 3, big-endian, a hit when the point lies in the
// circle of radius 2^24 - 1.
#ifndef ENTROPY_SCAN_CIRCLE_HITS_H
#define ENTROPY_SCAN_CIRCLE_HITS_H

#include <cstddef>
#include <cstdint>

// x and y are 24-bit: a point lies in the circle when x^2 + y^2, below
// 2^49, is less than circle_outside.
inline constexpr std::uint64_t circle_radius = (std::uint64_t{1} << 24) - 1;
inline constexpr std::uint64_t circle_outside = circle_radius * circle_radius + 1;

// The hits among the first groups groups of 6 bytes from bytes, through
// the vector unit where the build has a unit for it (SSE2), else as
// circle_hits_plain.
std::int64_t circle_hits(const unsigned char *bytes, std::size_t groups);

// The same in plain C++, on every target: branch-free, each point's
// squares compared in 64-bit integers.
std::int64_t circle_hits_plain(const unsigned char *bytes, std::size_t groups);

#endif
