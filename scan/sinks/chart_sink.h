// The sink of --chart: each file's blocks binned to the chart's columns,
// its two lines written once it is measured.
#ifndef ENTROPY_SCAN_CHART_SINK_H
#define ENTROPY_SCAN_CHART_SINK_H

#include <optional>

#include "chart.h"
#include "columns.h"
#include "measurement_sink.h"
#include "output.h"

class chart_sink : public measurement_sink {
public:
    // width: the columns, 1 to most_columns; threshold: of the full level.
    chart_sink(int width, chart_characters characters, double threshold, scan_output &output);

    bool file_started(const file_start &file) override;
    bool block_counted(const block &counted) override;
    bool blocks_ended() override;
    bool file_measured(const file_measurement &file) override;

private:
    int width_;
    chart_characters characters_;
    double threshold_;
    scan_output &output_;
    // Only a file whose size was known before reading is binned.
    std::optional<column_binner> columns_;
    bool binned_ = false;
};

#endif
