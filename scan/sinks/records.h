// The records that entropy-scan writes, in each format, of files, blocks
// or runs of blocks, and the sink that writes them.
#ifndef ENTROPY_SCAN_RECORDS_H
#define ENTROPY_SCAN_RECORDS_H

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "blocks.h"
#include "fields.h"
#include "measurement_sink.h"
#include "output.h"
#include "record_style.h"

// Inclusive bounds on the entropy before rounding, which is taken within 0
// to 8, the range it has in exact arithmetic, and at either end where exact
// arithmetic puts it: bytes of one value have 0, the 256 values equally
// often 8, which the library's rounding misses a little either side. No
// entropy, that of no bytes, lies within any bounds.
struct entropy_bounds {
    double minimum = -std::numeric_limits<double>::infinity();
    double maximum = std::numeric_limits<double>::infinity();
    bool bounded = false; // whether either was given

    bool hold(const occurrence_table &table, float bits_per_byte) const;
};

// The csv header of records of the fields, else nothing.
std::string records_header(const record_style &style,
                           const std::vector<const record_field *> &fields);

// The record of the fields of stretch.
std::string format_record(const record_style &style,
                          const std::vector<const record_field *> &fields,
                          const measured_stretch &stretch);

// Writes a record of each file, block or run, those within the bounds.
class record_sink : public measurement_sink {
public:
    // A run is of blocks whose figure is at least run_threshold, which only
    // runs need.
    // run_keep, when given, is the figure that blocks stay at or above
    // once a run has started.
    record_sink(const record_style &style, const entropy_bounds &bounds, record_kind kind,
                std::optional<double> run_threshold, scan_output &output,
                std::optional<double> run_keep = std::nullopt);

    // The header, before any record.
    bool start();

    bool file_started(const file_start &file) override;
    bool block_counted(const block &counted) override;
    bool blocks_ended() override;
    bool file_measured(const file_measurement &file) override;

private:
    bool write(const measured_stretch &stretch);

    record_style style_;
    entropy_bounds bounds_;
    record_kind kind_;
    std::vector<const record_field *> fields_;
    std::optional<double> run_threshold_;
    std::optional<double> run_keep_;
    scan_output &output_;
    std::string name_; // of the file whose blocks are counted
    std::optional<region_finder> runs_;
    bool written_ = true;
};

#endif
