#include "plot_svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "view_labels.h"

namespace {

constexpr int picture_width = 960;
constexpr int picture_height = 600;
constexpr int plot_left = 70;
constexpr int plot_top = 48;
constexpr int plot_height = 384; // 48 pixels a bit
constexpr int plot_bottom = plot_top + plot_height;
constexpr int plot_right = plot_left + plot_columns;
constexpr int legend_top = plot_bottom + 64;
constexpr int legend_row = 18;
constexpr int legend_rows = 5; // two columns of them
constexpr int legend_column_width = 430;
// With the size after it, a name fits its column of the legend at 12 pixels.
constexpr std::size_t legend_name_characters = 44;
constexpr std::size_t title_characters = 100;
constexpr int most_offset_ticks = 8;

// Ten colours told apart on white, and by most colour-blind readers.
const char *const palette[most_plotted_files] = {
    "#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd",
    "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf",
};

// Coordinates with one decimal, written the same in every locale: the
// program never changes the C locale.
std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// A shown name made fit for XML text and attributes: the five characters
// that mean something there as entities, and U+FFFE and U+FFFF, which XML
// allows nowhere, as their bytes in octal, the way a name shows bytes that
// are not text.
std::string xml_text(std::string_view shown)
{
    std::string text;
    for (std::size_t at = 0; at < shown.size(); ++at) {
        const std::string_view rest = shown.substr(at);
        if (rest.starts_with("\xEF\xBF\xBE") || rest.starts_with("\xEF\xBF\xBF")) {
            text += rest[2] == '\xBE' ? "\\357\\277\\276" : "\\357\\277\\277";
            at += 2;
            continue;
        }
        switch (shown[at]) {
        case '&':
            text += "&amp;";
            break;
        case '<':
            text += "&lt;";
            break;
        case '>':
            text += "&gt;";
            break;
        case '"':
            text += "&quot;";
            break;
        case '\'':
            text += "&apos;";
            break;
        default:
            text += shown[at];
        }
    }
    return text;
}

double y_of(float bits_per_byte)
{
    const double bits = std::clamp(static_cast<double>(bits_per_byte), 0.0, 8.0);
    return plot_bottom - bits * (plot_height / 8.0);
}

// The file's columns, merged to no more than plot_columns, as one path
// through each column's lowest and highest figure: a column that spans
// both a spike and a trough is a vertical stroke. Empty columns break it.
std::string series_path(const plot_series &file, double width)
{
    const std::uint64_t count = file.columns.size();
    const std::uint64_t drawn = std::min<std::uint64_t>(count, plot_columns);
    std::string path;
    double last_y = plot_bottom;
    bool drawing = false;
    for (std::uint64_t d = 0; d < drawn; ++d) {
        column_range merged;
        // In 64 bits: d * count may not fit a 32-bit size_t, the result does.
        const auto from = static_cast<std::size_t>(d * count / drawn);
        const auto to = static_cast<std::size_t>((d + 1) * count / drawn);
        for (const column_range &column : file.columns.subspan(from, to - from)) {
            merged.low = std::min(merged.low, column.low);
            merged.high = std::max(merged.high, column.high);
        }
        if (merged.empty()) {
            drawing = false;
            continue;
        }
        const std::string x =
            number(plot_left + (static_cast<double>(d) + 0.5) * width / static_cast<double>(drawn));
        double first = y_of(merged.low);
        double second = y_of(merged.high);
        // From the end nearer the line so far, so that a flat stretch
        // draws no zigzag.
        if (std::abs(second - last_y) < std::abs(first - last_y))
            std::swap(first, second);
        path += drawing ? " L" : " M";
        path += x + ' ' + number(first);
        if (second != first)
            path += " L" + x + ' ' + number(second);
        last_y = second;
        drawing = true;
    }
    return path;
}

void write_axes(std::int64_t largest, std::string *svg)
{
    for (int bits = 0; bits <= 8; bits += 2) {
        const std::string y = number(y_of(static_cast<float>(bits)));
        *svg += "<line x1=\"" + std::to_string(plot_left) + "\" y1=\"" + y + "\" x2=\"" +
                std::to_string(plot_right) + "\" y2=\"" + y + "\" stroke=\"#e0e0e0\"/>\n";
        *svg += "<text x=\"" + std::to_string(plot_left - 8) + "\" y=\"" +
                number(y_of(static_cast<float>(bits)) + 4) + "\" text-anchor=\"end\">" +
                std::to_string(bits) + "</text>\n";
    }
    const std::string middle_y = std::to_string(plot_top + plot_height / 2);
    *svg += "<text x=\"24\" y=\"" + middle_y +
            "\" text-anchor=\"middle\" transform=\"rotate(-90 24 " + middle_y +
            ")\">bits per byte</text>\n";

    const double scale = plot_columns / static_cast<double>(std::max<std::int64_t>(largest, 1));
    const std::string tick_top = std::to_string(plot_bottom);
    const std::string tick_bottom = std::to_string(plot_bottom + 5);
    const std::string label_y = std::to_string(plot_bottom + 20);
    for (const offset_tick &tick : offset_ticks(largest, most_offset_ticks)) {
        const std::string x = number(plot_left + tick.offset * scale);
        *svg += "<line x1=\"" + x + "\" y1=\"" + tick_top + "\" x2=\"" + x + "\" y2=\"" +
                tick_bottom + "\" stroke=\"#000\"/>\n";
        *svg += "<text x=\"" + x + "\" y=\"" + label_y + "\" text-anchor=\"middle\">" + tick.label +
                "</text>\n";
    }
    *svg += "<text x=\"" + std::to_string(plot_left + plot_columns / 2) + "\" y=\"" +
            std::to_string(plot_bottom + 42) + "\" text-anchor=\"middle\">offset (" +
            unit_for(std::max<std::int64_t>(largest, 1)).name + ")</text>\n";
    *svg += "<path d=\"M" + std::to_string(plot_left) + ' ' + std::to_string(plot_top) + " V" +
            std::to_string(plot_bottom) + " H" + std::to_string(plot_right) +
            "\" fill=\"none\" stroke=\"#000\"/>\n";
}

void write_threshold(double threshold, std::string *svg)
{
    const std::string y = number(y_of(static_cast<float>(threshold)));
    char value[32];
    std::snprintf(value, sizeof value, "%g", threshold);
    *svg += "<line x1=\"" + std::to_string(plot_left) + "\" y1=\"" + y + "\" x2=\"" +
            std::to_string(plot_right) + "\" y2=\"" + y +
            "\" stroke=\"#000\" stroke-dasharray=\"6 4\"/>\n";
    // A white halo keeps the value readable over the lines.
    *svg += "<text x=\"" + std::to_string(plot_right - 4) + "\" y=\"" +
            number(y_of(static_cast<float>(threshold)) - 5) +
            "\" text-anchor=\"end\" stroke=\"#fff\" stroke-width=\"3\" "
            "paint-order=\"stroke\">threshold " +
            value + "</text>\n";
}

} // namespace

void write_svg_plot(std::string_view title, std::span<const plot_series> files,
                    std::optional<double> threshold,
                    const std::function<void(std::string_view)> &write)
{
    const std::span<const plot_series> drawn =
        files.first(std::min(files.size(), most_plotted_files));
    std::int64_t largest = 0;
    for (const plot_series &file : drawn)
        largest = std::max(largest, file.size);

    const std::string width = std::to_string(picture_width);
    const std::string height = std::to_string(picture_height);
    const std::string shown_title = xml_text(shown_name_ending(title, title_characters));
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
                      width + "\" height=\"" + height + "\" viewBox=\"0 0 " + width + ' ' + height +
                      "\" font-family=\"sans-serif\" font-size=\"12\">\n<title>" + shown_title +
                      "</title>\n<rect width=\"" + width + "\" height=\"" + height +
                      "\" fill=\"#fff\"/>\n<text x=\"" + std::to_string(picture_width / 2) +
                      "\" y=\"26\" text-anchor=\"middle\" font-size=\"16\">" + shown_title +
                      "</text>\n";
    write_axes(largest, &svg);
    write(svg);

    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const plot_series &file = drawn[i];
        const double file_width = largest == 0 ? 0
                                               : plot_columns * static_cast<double>(file.size) /
                                                     static_cast<double>(largest);
        const std::string path = series_path(file, file_width);
        if (!path.empty())
            write("<path d=\"" + path.substr(1) + "\" fill=\"none\" stroke=\"" + palette[i] +
                  "\" stroke-width=\"1.5\" stroke-linejoin=\"round\" stroke-linecap=\"round\"/>\n");
    }

    // The threshold over the lines, so that they do not hide it; one off
    // the axis, which every block or none reaches, is left out.
    svg.clear();
    if (threshold && *threshold >= 0 && *threshold <= 8)
        write_threshold(*threshold, &svg);
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const int x = plot_left + static_cast<int>(i) / legend_rows * legend_column_width;
        const int y = legend_top + static_cast<int>(i) % legend_rows * legend_row;
        svg += "<line x1=\"" + std::to_string(x) + "\" y1=\"" + std::to_string(y - 4) + "\" x2=\"" +
               std::to_string(x + 24) + "\" y2=\"" + std::to_string(y - 4) + "\" stroke=\"" +
               palette[i] + "\" stroke-width=\"3\"/>\n";
        svg += "<text x=\"" + std::to_string(x + 30) + "\" y=\"" + std::to_string(y) + "\">" +
               xml_text(shown_name_ending(drawn[i].name, legend_name_characters)) + " (" +
               size_label(drawn[i].size) + ")</text>\n";
    }
    if (const std::size_t left_out = files.size() - drawn.size(); left_out != 0)
        svg += "<text x=\"" + std::to_string(plot_left) + "\" y=\"" +
               std::to_string(legend_top + legend_rows * legend_row) + "\">and " +
               std::to_string(left_out) + (left_out == 1 ? " more file" : " more files") +
               ", not drawn</text>\n";
    svg += "</svg>\n";
    write(svg);
}
