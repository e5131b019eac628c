// The chart of --plot: block entropy against offset, one line a file, as a
// standalone SVG picture that is safe to open whatever the names scanned.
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

// The files drawn, each in a colour of its own; those after them are only
// counted, in a note. With the columns' bound this keeps the picture under
// 300 KB whatever was scanned.
inline constexpr std::size_t most_plotted_files = 10;

struct plot_series {
    std::string_view name; // as given or walked: shown and escaped here
    std::int64_t size;
    std::span<const column_range> columns; // across the file's own bytes
};

// Writes the picture, piece by piece, to write. The title and the names are
// shown as messages show them, then escaped for XML; the threshold, when
// given, is drawn as a dashed line with its value.
void write_svg_plot(std::string_view title, std::span<const plot_series> files,
                    std::optional<double> threshold,
                    const std::function<void(std::string_view)> &write);

#endif
