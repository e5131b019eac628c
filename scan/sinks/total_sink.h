// The record of all the bytes measured, after the others, as du -c and wc
// end: every file's table summed and its sums joined in the walk's order.
#ifndef ENTROPY_SCAN_TOTAL_SINK_H
#define ENTROPY_SCAN_TOTAL_SINK_H

#include <cstdint>
#include <vector>

#include "fields.h"
#include "measurement_sink.h"
#include "output.h"
#include "record_style.h"

class total_sink : public measurement_sink {
public:
    // fields: those of a file's record, the path last, whose text is empty.
    total_sink(const record_style &style, std::vector<const record_field *> fields,
               unsigned sums_wanted, scan_output &output);

    bool file_measured(const file_measurement &file) override;

    // Writes the record. False when standard output failed.
    bool finish();

private:
    record_style style_;
    std::vector<const record_field *> fields_;
    scan_output &output_;
    occurrence_table table_{};
    byte_sums sums_;
    std::int64_t files_ = 0;
};

#endif
