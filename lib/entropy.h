// Byte occurrence counting and order-0 Shannon entropy.
#ifndef ENTROPY_ENTROPY_H
#define ENTROPY_ENTROPY_H

#include <array>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstdio>

// The figures are fixed by rounding every float and double step to its own
// type. A compiler that keeps excess precision, as x87 arithmetic does, would
// print other figures, so it must not build the tool at all; on 32-bit x86,
// -msse2 -mfpmath=sse removes it.
#if FLT_EVAL_METHOD != 0
#error "excess precision (FLT_EVAL_METHOD not 0) would change the printed figures"
#endif

// One counter per byte value, indexed 0 to 255. The counters are 64-bit so
// that files of 2 GiB and more are counted exactly.
using occurrence_table = std::array<std::int64_t, 256>;

struct entropy_result {
    std::int64_t size;   // bytes counted
    float bits_per_byte; // NaN when nothing was counted
};

// The stream buffer with which count_occurrences reads a file in few calls:
// 64 KiB, against the file system's block size that the C library takes by
// default. Larger buffers gain nothing more.
inline constexpr std::size_t count_buffer_size = std::size_t{1} << 16;

// Discards what table held, then counts every byte of stream up to
// end-of-file or a read error; ferror(stream) tells the two apart. The stream
// is left open.
void count_occurrences(std::FILE *stream, occurrence_table *table);

// Adds the count of each of the length bytes at bytes to table, keeping what
// it held: a file read in blocks, or cut into parts whose tables are summed,
// gets the same table as count_occurrences gives for the whole.
void add_occurrences(const unsigned char *bytes, std::size_t length, occurrence_table *table);

// Adds each counter of from to the same counter of into: the table of two
// stretches of bytes from the tables of each.
void add_table(const occurrence_table &from, occurrence_table *into);

// add_occurrences counts into 32-bit counters and adds them to the table
// after every chunk of this many bytes, long before one could overflow: a
// call of any length counts exactly, and the flush, 256 sums, costs nothing
// beside the count of a chunk.
inline constexpr std::size_t add_occurrences_chunk = std::size_t{1} << 20;

// The number of bytes in table and the entropy of their distribution, in
// bits per byte.
entropy_result entropy(const occurrence_table *table);

// The last steps of entropy: the result from the total and the weighted
// sum of the counts.
entropy_result entropy_from_sum(std::int64_t total, float weighted_sum);

// entropy of each of count tables into results, each exactly what entropy
// gives it, but worked out several at a time: a block view's many small
// tables take half the time.
void entropy_of_each(const occurrence_table *tables, std::size_t count, entropy_result *results);

#endif
