#include "chart.h"

#include <algorithm>
#include <cmath>

#include "view_labels.h"

namespace {

const char *const block_levels[8] = {
    "\u2581", "\u2582", "\u2583", "\u2584", "\u2585", "\u2586", "\u2587", "\u2588",
};
const char *const ascii_levels[8] = {".", ":", "-", "=", "+", "*", "#", "@"};

} // namespace

std::string chart_lines(std::string_view name, std::int64_t size,
                        std::span<const column_range> columns, chart_characters characters,
                        double threshold)
{
    const std::string size_text = " (" + size_label(size) + ")";
    const std::size_t room =
        columns.size() > size_text.size() ? columns.size() - size_text.size() : 1;
    std::string lines = shown_name_ending(name, room) + size_text + '\n';

    const char *const *levels =
        characters == chart_characters::blocks ? block_levels : ascii_levels;
    for (const column_range &column : columns) {
        if (column.empty()) {
            lines += ' ';
            continue;
        }
        // The rounding's remainder below 0 is the 0 of exact arithmetic.
        const double high = std::max(0.0, static_cast<double>(column.high));
        const double level = high >= threshold ? 7 : std::clamp(std::floor(high), 0.0, 6.0);
        lines += levels[static_cast<int>(level)];
    }
    return lines + '\n';
}
