// The producer of measurements: files read by several jobs at once, a large
// one cut into parts, handed to a sink strictly in the order of the walk,
// so that what the sink sees is the same for any number of jobs.
#ifndef ENTROPY_SCAN_PRODUCER_H
#define ENTROPY_SCAN_PRODUCER_H

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "byte_sums.h"
#include "measurement_sink.h"
#include "workers.h"

// The bytes of each file that are measured: from offset, length of them,
// or those there are. Offsets stay the file's own.
struct byte_range {
    std::int64_t offset = 0;
    std::int64_t length = std::numeric_limits<std::int64_t>::max();

    // The bytes of a file of size bytes that lie in the range.
    std::int64_t within(std::int64_t size) const
    {
        return size <= offset ? 0 : std::min(length, size - offset);
    }
};

struct producer_options {
    std::vector<std::string> paths; // "-" for the standard input
    bool recursive = false;
    bool one_file_system = false;
    unsigned jobs = 1;
    // Bytes a block, 0 when blocks are not counted. Blocks are counted by
    // the jobs, a stretch at a time, and handed on by the thread that runs
    // the producer, one file after the other.
    std::int64_t block_size = 0;
    unsigned sums = no_sums; // the sum_bits wanted of files and blocks
    // Standard input and other files whose size is not known are skipped to
    // its offset by reading.
    byte_range range;
    thread_starter start_thread = start_thread_of_the_system;
};

// Measures every file that options name and hands each to sink. An
// exception met on a file, by any job, is thrown here once every job has
// stopped; a job that fails before it takes a file leaves it to the others.
void measure_files(const producer_options &options, measurement_sink &sink);

#endif
