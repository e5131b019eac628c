// The sink of --chart: each file's blocks binned to the chart's columns,
// its two lines written once it is measured.
#ifndef ENTROPY_SCAN_CHART_SINK_H
#define ENTROPY_SCAN_CHART_SINK_H

#include "binning_sink.h"
#include "chart.h"
#include "output.h"

class chart_sink : public binning_sink {
public:
    // width: the columns, 1 to most_columns; threshold: of the full level.
    chart_sink(int width, chart_characters characters, double threshold, scan_output &output);

    bool file_measured(const file_measurement &file) override;

private:
    chart_characters characters_;
    double threshold_;
    scan_output &output_;
};

#endif
