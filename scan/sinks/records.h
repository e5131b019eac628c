// The records that entropy-scan writes, in each format, of files, blocks
// or runs of blocks, and the sink that writes them.
#ifndef ENTROPY_SCAN_RECORDS_H
#define ENTROPY_SCAN_RECORDS_H

#include <cstdint>
#include <limits>
#include <memory>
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

// Bytes indistinguishable from random ones at a level alpha: their
// chi-square probability lies within alpha to 1 - alpha, neither too
// uneven nor too even, whatever their number. No bytes are not random.
struct random_test {
    double alpha;

    bool holds(const occurrence_table &table) const;
};

// What a record_sink writes beside its style: the fields, none for a
// kind's default, and the test that files or blocks must pass to be
// written, and that each block of a run passes in place of a threshold;
// run_keep, when given, is the figure that blocks stay at or above once a
// run has started at the threshold; low_runs, when given, the figure that
// the blocks of runs of low entropy stay below, runs that never share a
// block with the others.
struct record_choice {
    std::vector<const record_field *> fields;
    std::optional<random_test> random;
    std::optional<random_test> random_runs;
    std::optional<double> run_keep;
    std::optional<double> low_runs;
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
    // A run is of blocks whose figure is at least run_threshold, when
    // given, which only runs need.
    record_sink(const record_style &style, const entropy_bounds &bounds, record_kind kind,
                std::optional<double> run_threshold, scan_output &output,
                const record_choice &choice = {});

    // The header, before any record.
    bool start();

    bool file_started(const file_start &file) override;
    bool block_counted(const block &counted) override;
    // A batch of blocks has its records written in it, or its runs found.
    std::unique_ptr<block_batch> block_batch_for(const file_start &file) const override;
    bool batch_counted(block_batch &batch) override;
    bool blocks_ended() override;
    // A file's record is made ahead, when it is prepared.
    void prepare_file(const file_measurement &file, std::string *text) const override;
    bool file_measured(const file_measurement &file) override;

private:
    struct batch;
    // A run found while a batch is joined, written once both kinds' are.
    struct found_run {
        std::int64_t end;
        int kind; // 0 for --regions' runs, 1 for --low-regions': the order of their finders
        std::string record;
    };

    // The record of stretch, or none when it is not to be written.
    std::optional<std::string> record_of(const measured_stretch &stretch) const;
    bool write(const measured_stretch &stretch);
    void found(const region &run, int kind, std::string_view level);

    const record_style style_;
    const entropy_bounds bounds_;
    const record_kind kind_;
    const std::vector<const record_field *> fields_;
    const std::optional<random_test> random_;
    scan_output &output_;
    std::string name_; // of the file whose blocks are counted
    // Made once, as the batches read their tests in any thread.
    std::optional<region_finder> runs_;
    std::optional<region_finder> low_runs_;
    bool joining_ = false; // a batch's runs are being joined: found_ holds them
    std::vector<found_run> found_;
    bool written_ = true;
};

#endif
