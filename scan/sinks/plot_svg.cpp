#include "plot_svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "view_labels.h"

namespace {

constexpr int picture_width = 960;
constexpr int plot_left = 70;
constexpr int plot_right = plot_left + plot_columns;
constexpr int first_panel_top = 44;
constexpr int heading_height = 22; // the file's name above its plot area
constexpr int panel_gap = 34;      // below a plot area: its offsets, then space
constexpr int tallest_panel = 384; // 48 pixels a bit, for a file alone
constexpr int shortest_panel = 96; // 12 pixels a bit, from four files on
constexpr int legend_row = 18;
// With the size and entropy after it, a name fits the picture's width.
constexpr std::size_t name_characters = 64;
constexpr std::size_t title_characters = 100;
constexpr int most_offset_ticks = 8;
constexpr const char *mean_colour = "#1f77b4";
constexpr const char *band_colour = "#aec7e8";
constexpr const char *start_dashes = "6 4";
constexpr const char *keep_dashes = "2 3";

// A coordinate in tenths of a pixel, written with its one decimal.
std::string tenths(std::int64_t value)
{
    return std::to_string(value / 10) + '.' + static_cast<char>('0' + value % 10);
}

// The panel of one file: its heading, then its plot area from top to bottom.
struct panel {
    int top;
    int height;
    int plot_top() const { return top + heading_height; }
    int bottom() const { return plot_top() + height; }
};

// Up to four files share the height that a file alone has; more have the
// shortest each. Every height is a whole number of pixels a bit.
int panel_height(std::size_t files)
{
    const auto sharing = static_cast<int>(std::clamp<std::size_t>(files, 1, 4));
    return std::max(shortest_panel, tallest_panel / sharing);
}

// Where figure units lie in the panel, in tenths, rounded half up: 8 bits
// a byte, 2^27 units, at its top.
std::int64_t y_tenths(const panel &in, std::uint64_t units)
{
    constexpr int full_shift = figure_fraction_bits + 3;
    const auto offset =
        static_cast<std::int64_t>((units * static_cast<std::uint64_t>(in.height) * 10 +
                                   (std::uint64_t{1} << (full_shift - 1))) >>
                                  full_shift);
    return std::int64_t{10} * in.bottom() - offset;
}

// The middle of column c of count across the plot area, in tenths, rounded
// half up.
std::int64_t x_tenths(std::size_t c, std::size_t count)
{
    const auto twice_count = static_cast<std::int64_t>(2 * count);
    return std::int64_t{10} * plot_left +
           ((static_cast<std::int64_t>(2 * c + 1) * plot_columns * 10 +
             static_cast<std::int64_t>(count)) /
            twice_count);
}

struct point {
    std::int64_t x;
    std::int64_t y;
};

// The points as a path's coordinates, each after a space, those in the
// middle of a level stretch left out, as the line through them is the same.
void append_points(const std::vector<point> &points, std::string *path)
{
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i > 0 && i + 1 < points.size() && points[i - 1].y == points[i].y &&
            points[i + 1].y == points[i].y)
            continue;
        *path += ' ' + tenths(points[i].x) + ' ' + tenths(points[i].y);
    }
}

// The band and the mean line of one file, a piece of each for every stretch
// of columns that blocks fell in: only an empty file has none.
void write_series(const plot_series &file, const panel &in, std::string *svg)
{
    std::string band;
    std::string mean;
    std::vector<point> highs;
    std::vector<point> lows;
    std::vector<point> means;
    const auto end_stretch = [&] {
        if (means.empty())
            return;
        std::reverse(lows.begin(), lows.end());
        band += " M";
        append_points(highs, &band);
        append_points(lows, &band);
        band += " Z";
        mean += " M";
        append_points(means, &mean);
        highs.clear();
        lows.clear();
        means.clear();
    };
    for (std::size_t c = 0; c < file.columns.size(); ++c) {
        const column_range &column = file.columns[c];
        if (column.empty()) {
            end_stretch();
            continue;
        }
        const std::int64_t x = x_tenths(c, file.columns.size());
        highs.push_back({x, y_tenths(in, figure_units(column.high))});
        lows.push_back({x, y_tenths(in, figure_units(column.low))});
        means.push_back({x, y_tenths(in, column.mean_units())});
    }
    end_stretch();
    if (mean.empty()) {
        *svg += "<text x=\"" + std::to_string(plot_left + plot_columns / 2) + "\" y=\"" +
                std::to_string(in.plot_top() + in.height / 2) +
                "\" text-anchor=\"middle\" fill=\"#666\">no blocks</text>\n";
        return;
    }
    *svg += "<path class=\"band\" d=\"" + band.substr(1) + "\" fill=\"" + band_colour +
            "\" stroke=\"" + band_colour + "\" stroke-width=\"1\" stroke-linejoin=\"round\"/>\n";
    *svg += "<path class=\"mean\" d=\"" + mean.substr(1) + "\" fill=\"none\" stroke=\"" +
            mean_colour +
            "\" stroke-width=\"1.5\" stroke-linejoin=\"round\" stroke-linecap=\"round\"/>\n";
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

// The file as the headings and the legend name it: its shown name, cut to
// its end, its size and its entropy as the records print it.
std::string file_label(const plot_series &file)
{
    std::string label = xml_text(shown_name_ending(file.name, name_characters)) + " (" +
                        size_label(file.size) + "), ";
    if (std::isnan(file.bits_per_byte))
        return label + "no bytes";
    char figure[32];
    std::snprintf(figure, sizeof figure, "%.2f", static_cast<double>(file.bits_per_byte));
    return label + figure + " bits per byte";
}

std::string horizontal_line(std::int64_t y, const char *stroke, const std::string &more = "")
{
    const std::string y_text = tenths(y);
    return "<line x1=\"" + std::to_string(plot_left) + "\" y1=\"" + y_text + "\" x2=\"" +
           std::to_string(plot_right) + "\" y2=\"" + y_text + "\" stroke=\"" + stroke + '"' + more +
           "/>\n";
}

void write_bits_axis(const panel &in, std::string *svg)
{
    for (int bits = 0; bits <= 8; bits += 2) {
        const std::int64_t y =
            y_tenths(in, std::uint64_t{static_cast<unsigned>(bits)} << figure_fraction_bits);
        *svg += horizontal_line(y, "#e0e0e0");
        *svg += "<text x=\"" + std::to_string(plot_left - 8) + "\" y=\"" + tenths(y + 40) +
                "\" text-anchor=\"end\">" + std::to_string(bits) + "</text>\n";
    }
    const std::string middle_y = std::to_string(in.plot_top() + in.height / 2);
    *svg += "<text x=\"24\" y=\"" + middle_y +
            "\" text-anchor=\"middle\" transform=\"rotate(-90 24 " + middle_y +
            ")\">bits per byte</text>\n";
}

// The marks of the file's own offsets, from 0 at the left to its size at
// the right, and their unit at the heading's right.
void write_offset_axis(std::int64_t size, const panel &in, std::string *svg)
{
    const double scale = 10.0 * plot_columns / static_cast<double>(std::max<std::int64_t>(size, 1));
    const std::string tick_top = std::to_string(in.bottom());
    const std::string tick_bottom = std::to_string(in.bottom() + 5);
    const std::string label_y = std::to_string(in.bottom() + 18);
    for (const offset_tick &tick : offset_ticks(size, most_offset_ticks)) {
        // The one step not from integers: the tick's offset, a double, rounded
        // half up once to tenths, as every system's double rounds alike.
        const std::string x =
            tenths(std::int64_t{10} * plot_left +
                   static_cast<std::int64_t>(std::floor(tick.offset * scale + 0.5)));
        *svg += "<line x1=\"" + x + "\" y1=\"" + tick_top + "\" x2=\"" + x + "\" y2=\"" +
                tick_bottom + "\" stroke=\"#000\"/>\n";
        *svg += "<text x=\"" + x + "\" y=\"" + label_y + "\" text-anchor=\"middle\">" + tick.label +
                "</text>\n";
    }
    *svg += "<text x=\"" + std::to_string(plot_right) + "\" y=\"" + std::to_string(in.top + 14) +
            "\" text-anchor=\"end\" fill=\"#666\">offset (" +
            unit_for(std::max<std::int64_t>(size, 1)).name + ")</text>\n";
    *svg += "<path d=\"M" + std::to_string(plot_left) + ' ' + std::to_string(in.plot_top()) + " V" +
            std::to_string(in.bottom()) + " H" + std::to_string(plot_right) +
            "\" fill=\"none\" stroke=\"#000\"/>\n";
}

bool on_the_axis(const std::optional<double> &threshold)
{
    return threshold && *threshold >= 0 && *threshold <= 8;
}

std::string threshold_value(double threshold)
{
    char value[32];
    std::snprintf(value, sizeof value, "%g", threshold);
    return value;
}

// A threshold over the panel's band and line, so that they do not hide it;
// its label at the right, on the side of the line away from the top, where
// random data lies, with a white halo that keeps it readable. One off the
// axis, which every block or none reaches, is left out.
void write_threshold(const std::optional<double> &threshold, const char *dashes,
                     const std::string &label, const panel &in, std::string *svg)
{
    if (!on_the_axis(threshold))
        return;
    const std::int64_t y = y_tenths(in, figure_units(static_cast<float>(*threshold)));
    *svg += horizontal_line(y, "#000", std::string(" stroke-dasharray=\"") + dashes + '"');
    const std::int64_t label_y = *threshold >= 4 ? y + 140 : y - 50;
    *svg += "<text x=\"" + std::to_string(plot_right - 4) + "\" y=\"" + tenths(label_y) +
            "\" text-anchor=\"end\" stroke=\"#fff\" stroke-width=\"3\" "
            "paint-order=\"stroke\">" +
            label + threshold_value(*threshold) + "</text>\n";
}

void write_panel(const plot_series &file, const panel &in, const plot_thresholds &thresholds,
                 std::string *svg)
{
    *svg += "<g class=\"file\">\n<text x=\"" + std::to_string(plot_left) + "\" y=\"" +
            std::to_string(in.top + 14) + "\" font-weight=\"bold\">" + file_label(file) +
            "</text>\n";
    write_bits_axis(in, svg);
    write_series(file, in, svg);
    write_threshold(thresholds.start, start_dashes, "threshold ", in, svg);
    if (thresholds.keep != thresholds.start)
        write_threshold(thresholds.keep, keep_dashes, "goes on at ", in, svg);
    write_offset_axis(file.size, in, svg);
    *svg += "</g>\n";
}

struct legend_row_text {
    bool indented; // a file named under the row before
    std::string text;
};

// The legend's rows under its key: which files were drawn, and which left
// out.
std::vector<legend_row_text> legend_rows(std::size_t drawn, const plot_left_out &left_out)
{
    std::vector<legend_row_text> rows;
    const std::size_t measured = drawn + left_out.count;
    if (drawn == 0)
        rows.push_back({false, "No file of a size known before reading was measured."});
    else if (left_out.count == 0)
        rows.push_back({false, measured == 1
                                   ? std::string("The one file measured, on its own offsets.")
                                   : "All " + std::to_string(measured) +
                                         " files measured, in the order measured, each "
                                         "on its own offsets."});
    else
        rows.push_back({false, "Drawn: the " + std::to_string(drawn) + " of the " +
                                   std::to_string(measured) +
                                   " files measured with the highest entropy, in the order "
                                   "measured, each on its own offsets."});
    if (left_out.count != 0) {
        rows.push_back(
            {false, "Left out: " + (left_out.count == 1
                                        ? std::string("1 file of lower entropy:")
                                        : std::to_string(left_out.count) +
                                              " files of lower entropy, the highest first:")});
        for (const plot_series &file : left_out.named)
            rows.push_back({true, file_label(file)});
        if (const std::size_t unnamed = left_out.count - left_out.named.size(); unnamed != 0)
            rows.push_back({true, "and " + std::to_string(unnamed) + " more."});
    }
    return rows;
}

void write_legend(int top, const std::vector<legend_row_text> &rows,
                  const plot_thresholds &thresholds, std::string *svg)
{
    const std::string key_y = std::to_string(top);
    const std::string mark_y = std::to_string(top - 4);
    *svg += "<rect class=\"key\" x=\"" + std::to_string(plot_left) + "\" y=\"" +
            std::to_string(top - 10) + "\" width=\"24\" height=\"12\" fill=\"" + band_colour +
            "\"/>\n<text x=\"" + std::to_string(plot_left + 30) + "\" y=\"" + key_y +
            "\">lowest to highest block of a column</text>\n";
    *svg += "<line class=\"key\" x1=\"" + std::to_string(plot_left + 290) + "\" y1=\"" + mark_y +
            "\" x2=\"" + std::to_string(plot_left + 314) + "\" y2=\"" + mark_y + "\" stroke=\"" +
            mean_colour + "\" stroke-width=\"1.5\"/>\n<text x=\"" +
            std::to_string(plot_left + 320) + "\" y=\"" + key_y + "\">mean of its blocks</text>\n";
    if (on_the_axis(thresholds.start) || on_the_axis(thresholds.keep))
        *svg += "<line class=\"key\" x1=\"" + std::to_string(plot_left + 480) + "\" y1=\"" +
                mark_y + "\" x2=\"" + std::to_string(plot_left + 504) + "\" y2=\"" + mark_y +
                "\" stroke=\"#000\" stroke-dasharray=\"" + start_dashes + "\"/>\n<text x=\"" +
                std::to_string(plot_left + 510) + "\" y=\"" + key_y +
                "\">threshold of --regions</text>\n";
    for (std::size_t i = 0; i < rows.size(); ++i)
        *svg += "<text class=\"legend\" x=\"" +
                std::to_string(plot_left + (rows[i].indented ? 16 : 0)) + "\" y=\"" +
                std::to_string(top + static_cast<int>(i + 1) * legend_row) + "\">" + rows[i].text +
                "</text>\n";
}

} // namespace

void write_svg_plot(std::string_view title, std::span<const plot_series> drawn,
                    const plot_left_out &left_out, const plot_thresholds &thresholds,
                    const std::function<void(std::string_view)> &write)
{
    const int height_of_panel = panel_height(drawn.size());
    const int pitch = heading_height + height_of_panel + panel_gap;
    const std::vector<legend_row_text> rows = legend_rows(drawn.size(), left_out);
    const int legend_top = first_panel_top + static_cast<int>(drawn.size()) * pitch + 14;
    const int picture_height = legend_top + static_cast<int>(rows.size()) * legend_row + 14;

    const std::string width = std::to_string(picture_width);
    const std::string height = std::to_string(picture_height);
    const std::string shown_title = xml_text(shown_name_ending(title, title_characters));
    write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
          width + "\" height=\"" + height + "\" viewBox=\"0 0 " + width + ' ' + height +
          "\" font-family=\"sans-serif\" font-size=\"12\">\n<title>" + shown_title +
          "</title>\n<rect width=\"" + width + "\" height=\"" + height +
          "\" fill=\"#fff\"/>\n<text x=\"" + std::to_string(picture_width / 2) +
          "\" y=\"26\" text-anchor=\"middle\" font-size=\"16\">" + shown_title + "</text>\n");

    std::string svg;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        svg.clear();
        write_panel(drawn[i], {first_panel_top + static_cast<int>(i) * pitch, height_of_panel},
                    thresholds, &svg);
        write(svg);
    }
    svg.clear();
    write_legend(legend_top, rows, thresholds, &svg);
    svg += "</svg>\n";
    write(svg);
}
