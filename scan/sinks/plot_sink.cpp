#include "plot_sink.h"

#include "plot_svg.h"
#include "view_labels.h"

plot_sink::plot_sink(std::int64_t block_size, std::optional<double> threshold, bool tell_left_out,
                     scan_output &output)
    : binning_sink(plot_columns), block_size_(block_size), threshold_(threshold),
      tell_left_out_(tell_left_out), output_(output)
{
}

bool plot_sink::file_measured(const file_measurement &file)
{
    const std::vector<column_range> *columns = binned_columns();
    if (columns == nullptr)
        return !tell_left_out_ ||
               output_.note(file.name, "size not known before reading: left out of the plot");
    if (plotted_.size() < most_plotted_files)
        plotted_.push_back({file.name, file.known_size, *columns});
    else
        ++left_out_;
    return true;
}

void plot_sink::draw(const std::function<void(std::string_view)> &write) const
{
    std::vector<plot_series> series;
    for (const plotted_file &file : plotted_)
        series.push_back({file.name, file.size, file.columns});
    series.resize(series.size() + left_out_, plot_series{"", 0, {}});
    const byte_unit unit = unit_for(block_size_);
    const std::string size = block_size_ % unit.bytes == 0
                                 ? std::to_string(block_size_ / unit.bytes) + ' ' + unit.name
                                 : size_label(block_size_);
    write_svg_plot("Block entropy, " + size + " blocks", series, threshold_, write);
}
