// The order of a directory's entries: their names in byte order.
#ifndef ENTROPY_SCAN_NAME_ORDER_H
#define ENTROPY_SCAN_NAME_ORDER_H

#include <cstddef>
#include <vector>

#include "file_system.h"
#include "workers.h"

// A range is split between threads only from twice this many entries:
// one thread sorts fewer in a few milliseconds.
inline constexpr std::size_t fewest_names_a_thread = std::size_t{1} << 14;

// Sorts entries by name, byte by byte. A listing of many entries is split
// in two around the median of a few of its names, and each side again,
// so that up to threads threads, started by start, sort it at once: the
// walk waits for its sort, as the jobs do. A thread that cannot be
// started leaves its range to the one that asked for it.
void sort_by_name(std::vector<directory_entry> *entries, unsigned threads,
                  const thread_starter &start, std::size_t fewest_a_thread = fewest_names_a_thread);

#endif
