/*
 * Keeps a bounded ranking of the measured files by entropy and draws the picture from it at the
 * end. file_measured takes the columns binned for the file just finished and inserts it in
 * ranked_; draw, to be called after the last file, splits that ranking at most_plotted_files into
 * plotted and named files.
 */
#include "plot_sink.h"

#include <algorithm>
#include <cmath>

#include "view_labels.h"

namespace {

// An empty file's entropy, NaN, ranks below every other.
bool ranks_above(float bits, float other)
{
    // Of equal entropies, two NaNs included, neither ranks above the other, which keeps ties in
    // measuring order.
    return std::isnan(other) ? !std::isnan(bits) : bits > other;
}

} // namespace

plot_sink::plot_sink(std::int64_t block_size, const plot_thresholds &thresholds, bool tell_left_out,
                     scan_output &output)
    : binning_sink(plot_columns), block_size_(block_size), thresholds_(thresholds),
      tell_left_out_(tell_left_out), output_(output)
{
}

bool plot_sink::file_measured(const file_measurement &file)
{
    const std::vector<column_range> *columns = binned_columns();
    if (columns == nullptr)
        return !tell_left_out_ ||
               output_.note(file.name, "size not known before reading: left out of the plot");
    const float bits = file.result.bits_per_byte;
    // After every file ranked as high: the one measured first stays above.
    const auto place = std::find_if(ranked_.begin(), ranked_.end(), [&](const ranked_file &other) {
        return ranks_above(bits, other.bits_per_byte);
    });
    const auto rank = static_cast<std::size_t>(place - ranked_.begin());
    ++measured_;
    // Ranked too low to be drawn or named, the file still counts in measured_, from which draw
    // gets the number left out.
    if (rank >= most_plotted_files + most_named_left_out)
        return true;
    ranked_.insert(place, {measured_, file.name, file.known_size, bits,
                           rank < most_plotted_files ? *columns : std::vector<column_range>{}});
    // The file pushed below those drawn keeps only its name and figures.
    if (ranked_.size() > most_plotted_files)
        std::vector<column_range>().swap(ranked_[most_plotted_files].columns);
    // Each call inserts at most one file, so dropping one from the end restores the limit.
    if (ranked_.size() > most_plotted_files + most_named_left_out)
        ranked_.pop_back();
    return true;
}

void plot_sink::draw(const std::function<void(std::string_view)> &write) const
{
    std::vector<const ranked_file *> drawn;
    std::vector<plot_series> named;
    for (std::size_t rank = 0; rank < ranked_.size(); ++rank) {
        const ranked_file &file = ranked_[rank];
        if (rank < most_plotted_files)
            drawn.push_back(&file);
        else
            named.push_back({file.name, file.size, file.bits_per_byte, {}});
    }
    // ranked_ is in order of entropy; the numbers given at measuring restore the order of the
    // files.
    std::sort(drawn.begin(), drawn.end(),
              [](const ranked_file *a, const ranked_file *b) { return a->measured < b->measured; });
    std::vector<plot_series> series;
    for (const ranked_file *file : drawn)
        series.push_back({file->name, file->size, file->bits_per_byte, file->columns});

    const byte_unit unit = unit_for(block_size_);
    // A block size that is no whole multiple of its unit goes to size_label instead of being cut
    // by the division.
    const std::string size = block_size_ % unit.bytes == 0
                                 ? std::to_string(block_size_ / unit.bytes) + ' ' + unit.name
                                 : size_label(block_size_);
    write_svg_plot("Block entropy, " + size + " blocks", series, {measured_ - series.size(), named},
                   thresholds_, write);
}
