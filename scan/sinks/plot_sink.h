// The sink of --plot: each file's blocks binned to the plot's columns, and
// the files of highest entropy kept, with their columns, until the picture
// is drawn, at the end.
#ifndef ENTROPY_SCAN_PLOT_SINK_H
#define ENTROPY_SCAN_PLOT_SINK_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "binning_sink.h"
#include "output.h"
#include "plot_svg.h"

class plot_sink : public binning_sink {
public:
    // A file whose size was not known before reading is left out, said in
    // a note unless tell_left_out is false (the chart tells it when both
    // are drawn). The thresholds of the runs, when given, are drawn.
    plot_sink(std::int64_t block_size, const plot_thresholds &thresholds, bool tell_left_out,
              scan_output &output);

    bool file_measured(const file_measurement &file) override;

    // The picture of the files measured, piece by piece: those of highest
    // entropy, most_plotted_files of them, in the order measured, and the
    // count of the others, the highest of them named.
    void draw(const std::function<void(std::string_view)> &write) const;

private:
    struct ranked_file {
        std::size_t measured; // its place in the order measured
        std::string name;
        std::int64_t size;
        float bits_per_byte;
        std::vector<column_range> columns; // kept only while it is to be drawn
    };

    std::int64_t block_size_;
    plot_thresholds thresholds_;
    bool tell_left_out_;
    scan_output &output_;
    // The files of highest entropy, the highest first, of those measured
    // first where equal: those drawn, then those the legend names.
    std::vector<ranked_file> ranked_;
    std::size_t measured_ = 0; // files of known size
};

#endif
