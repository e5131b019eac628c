// The chart of --chart: one line of characters a file on a terminal, one
// character a column, its height the column's highest figure.
#ifndef ENTROPY_SCAN_CHART_H
#define ENTROPY_SCAN_CHART_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "columns.h"

enum class chart_characters {
    blocks, // U+2581 to U+2588, the lower eighths of a block
    ascii,  // . : - = + * # @, for --ascii
};

// The widest chart drawn: wider than any terminal, and a bound on what
// COLUMNS can make the scan allocate.
inline constexpr int most_chart_width = 4096;

// The width that the COLUMNS variable's text sets, as atoi reads it but at
// most most_chart_width; 0 or less when it sets none.
int width_from_columns(const char *text);

// The threshold of the chart's full level when --regions gives none: where
// compressed and encrypted data lie, and 7 stands apart from 8.
inline constexpr double default_chart_threshold = 7.5;

// Two lines, each ending in a newline: the file's shown name and its size,
// no wider than the chart (the name alone when the size leaves no room for
// one character of it), then the chart, as many characters wide as there are
// columns. A column's highest figure picks one of eight levels: the full
// one at or above threshold, else one a bit, below 1 the lowest, the
// seventh from 6 up to the threshold. Its lowest figure does not show, as
// one character holds one height: the plot shows both. An empty column is
// a space.
std::string chart_lines(std::string_view name, std::int64_t size,
                        std::span<const column_range> columns, chart_characters characters,
                        double threshold = default_chart_threshold);

#endif
