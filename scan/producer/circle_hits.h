// The Monte Carlo estimate's test of groups of 6 bytes, a pass over the
// bytes of its own, and so made fast apart: x from a group's first 3
// bytes, y from its last 3, big-endian, a hit when the point lies in the
// circle of radius 2^24 - 1.
#ifndef ENTROPY_SCAN_CIRCLE_HITS_H
#define ENTROPY_SCAN_CIRCLE_HITS_H

#include <cstddef>
#include <cstdint>

// The hits among the first groups groups of 6 bytes from bytes, through
// the vector unit where there is one this knows (SSE2), else as
// circle_hits_plain.
std::int64_t circle_hits(const unsigned char *bytes, std::size_t groups);

// The same in plain C++, on every target: branch-free, each point's
// squares compared in 64-bit integers.
std::int64_t circle_hits_plain(const unsigned char *bytes, std::size_t groups);

#endif
