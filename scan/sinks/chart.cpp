/*
 * Draws a file's chart as text, a heading and then one character a column, and reads the chart's
 * width from a COLUMNS text. The two level tables run from lowest to highest in the same eight
 * places, so one index serves both.
 */
#include "chart.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "view_labels.h"

namespace {

const char *const block_levels[8] = {
    "\u2581", "\u2582", "\u2583", "\u2584", "\u2585", "\u2586", "\u2587", "\u2588",
};
const char *const ascii_levels[8] = {".", ":", "-", "=", "+", "*", "#", "@"};

} // namespace

int width_from_columns(const char *text)
{
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    if (*text == '-')
        return 0;
    if (*text == '+')
        ++text;
    int width = 0;
    // Stopping once width reaches the limit keeps it from overflowing on any number of digits: it
    // never exceeds 40959 before the final min.
    for (; std::isdigit(static_cast<unsigned char>(*text)) && width < most_chart_width; ++text)
        width = width * 10 + (*text - '0');
    return std::min(width, most_chart_width);
}

std::string chart_lines(std::string_view name, std::int64_t size,
                        std::span<const column_range> columns, chart_characters characters,
                        double threshold)
{
    const std::string size_text = " (" + size_label(size) + ")";
    const std::size_t width = columns.size();
    // The comparison also keeps the unsigned subtraction from wrapping.
    std::string lines =
        width > size_text.size()
            ? shown_name_ending(name, width - size_text.size(), name_length::columns) + size_text
            : shown_name_ending(name, width, name_length::columns);
    lines += '\n';

    const char *const *levels =
        characters == chart_characters::blocks ? block_levels : ascii_levels;
    for (const column_range &column : columns) {
        if (column.empty()) {
            lines += ' ';
            continue;
        }
        // The rounding's remainder below 0 is the 0 of exact arithmetic.
        const double high = std::max(0.0, static_cast<double>(column.high));
        // With a threshold of 7.5, a figure of 7.2 floors to 7 but is held to 6, so that index 7
        // is left to figures at or above the threshold.
        const double level = high >= threshold ? 7 : std::clamp(std::floor(high), 0.0, 6.0);
        lines += levels[static_cast<int>(level)];
    }
    return lines + '\n';
}
