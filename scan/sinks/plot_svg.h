// The plot of --plot: block entropy against offset, a panel a file, each on
// an axis of its own offsets, as a standalone SVG picture that is safe to
// open whatever the names scanned.
#ifndef ENTROPY_SCAN_PLOT_SVG_H
#define ENTROPY_SCAN_PLOT_SVG_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "columns.h"

// The plot area's width in pixels, and so the columns worth binning a file
// to for it: a file draws no more columns than this.
inline constexpr int plot_columns = 860;

// The files drawn, a panel each; those left out are counted, and the first
// of them named, in the legend. With the columns' bound this keeps the
// picture under 400 KB whatever was scanned.
inline constexpr std::size_t most_plotted_files = 10;
inline constexpr std::size_t most_named_left_out = 5;

struct plot_series {
    std::string_view name; // as given or walked: shown and escaped here
    std::int64_t size;
    float bits_per_byte;                   // the whole file's, NaN when it is empty
    std::span<const column_range> columns; // across the file's own bytes, at most plot_columns
};

// The files measured but not drawn: how many, and those the legend names,
// in the order of their rank (their columns are not drawn).
struct plot_left_out {
    std::size_t count = 0;
    std::span<const plot_series> named;
};

// The thresholds of --regions, drawn when from 0 to 8: where a run starts,
// and with --regions=H:L the level it goes on at.
struct plot_thresholds {
    std::optional<double> start;
    std::optional<double> keep;
};

// Writes the picture, piece by piece, to write: a panel for each file drawn,
// in the order given, its line the mean of each column's blocks and its band
// their lowest to highest; then the legend, which says how the files drawn
// were chosen when some were left out. The title and the names are shown
// as messages show them, then escaped for XML. Every coordinate is computed
// from integers, so the text is the same on every system.
void write_svg_plot(std::string_view title, std::span<const plot_series> drawn,
                    const plot_left_out &left_out, const plot_thresholds &thresholds,
                    const std::function<void(std::string_view)> &write);

#endif
