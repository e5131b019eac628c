// What the producer hands on: each file's measurement, its blocks as they
// are counted, and the failures, in the order of the walk.
#ifndef ENTROPY_SCAN_MEASUREMENT_SINK_H
#define ENTROPY_SCAN_MEASUREMENT_SINK_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "blocks.h"
#include "entropy.h"

// A file whose reading begins, when blocks are counted.
struct file_start {
    const std::string &name; // as given or walked, "-" for the standard input
    std::int64_t known_size; // the bytes to measure before reading, -1 when not known
    std::int64_t offset = 0; // of its first block: where the bytes measured start
};

// A file read through, unchanged.
struct file_measurement {
    const std::string &name;
    std::int64_t known_size; // as in file_start, the bytes that its range holds
    const occurrence_table &table;
    entropy_result result; // of table
    const byte_sums &sums; // of the same bytes, those wanted
    // What the sinks made of it with prepare_file, when they were asked.
    std::optional<std::string_view> prepared = std::nullopt;
};

// What a sink makes of a stretch of a file's consecutive blocks, in the job
// that counts them, ahead of their turn: so that the thread that hands on
// only joins each stretch's figures to the file's.
class block_batch {
public:
    virtual ~block_batch() = default;
    // The stretch's next block, in order.
    virtual void add(const block &counted) = 0;
    // The bytes it holds that grow with its blocks, as their records: the
    // batches that wait for their turn are kept within a budget of them.
    // What is the same for a stretch of any length, a table or a few
    // columns, is not counted.
    virtual std::size_t bytes_held() const { return 0; }
};

// Every call but block_batch_for comes from the thread that runs the
// producer, one file after the other: for each, when blocks are counted,
// file_started, its blocks and blocks_ended once the last was counted; then
// file_measured, or file_failed at any point. Each returns false when the
// sink can take no more, as when standard output failed: the scan then
// stops. The blocks come either one at a time, block_counted, or a batch
// of them at a time, batch_counted, in order.
class measurement_sink {
public:
    virtual ~measurement_sink() = default;
    virtual bool file_started(const file_start &) { return true; }
    virtual bool block_counted(const block &) { return true; }
    // A batch for a stretch of the blocks of file, made and filled by any
    // job, at the same time as the others and as the calls above: it reads
    // only what stays the same for the whole scan. Null when the sink does
    // nothing with blocks.
    virtual std::unique_ptr<block_batch> block_batch_for(const file_start & /*file*/) const
    {
        return nullptr;
    }
    // A batch that block_batch_for made, its blocks in their turn, as if
    // each were given to block_counted.
    virtual bool batch_counted(block_batch & /*batch*/) { return true; }
    virtual bool blocks_ended() { return true; }
    // What the sink will write of a file read through, unchanged, made by
    // any job ahead of its turn, as block_batch_for: appended to *text,
    // which file_measured is then given, so that the thread that hands on
    // only writes it.
    virtual void prepare_file(const file_measurement & /*file*/, std::string * /*text*/) const {}
    virtual bool file_measured(const file_measurement &) { return true; }
    // error: an errno value or one of those of walk.h.
    virtual bool file_failed(const std::string & /*name*/, int /*error*/) { return true; }
    // Now and then: the bytes read so far, by every job.
    virtual void bytes_read(std::int64_t /*total*/) {}
};

#endif
