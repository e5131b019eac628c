// The sink of --plot: each file's blocks binned to the plot's columns, the
// first files kept until the picture is drawn, at the end.
#ifndef ENTROPY_SCAN_PLOT_SINK_H
#define ENTROPY_SCAN_PLOT_SINK_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "binning_sink.h"
#include "output.h"

class plot_sink : public binning_sink {
public:
    // A file whose size was not known before reading is left out, said in
    // a note unless tell_left_out is false (the chart tells it when both
    // are drawn). The threshold of the runs, when given, is drawn.
    plot_sink(std::int64_t block_size, std::optional<double> threshold, bool tell_left_out,
              scan_output &output);

    bool file_measured(const file_measurement &file) override;

    // The picture of the files measured, piece by piece.
    void draw(const std::function<void(std::string_view)> &write) const;

private:
    struct plotted_file {
        std::string name;
        std::int64_t size;
        std::vector<column_range> columns;
    };

    std::int64_t block_size_;
    std::optional<double> threshold_;
    bool tell_left_out_;
    scan_output &output_;
    std::vector<plotted_file> plotted_;
    std::size_t left_out_ = 0; // files measured beyond those drawn
};

#endif
