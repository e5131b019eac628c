#include "chart.h"
#include "plot_svg.h"
#include "view_labels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct ending_case {
    const char *name;
    std::string raw;
    std::size_t most;
    std::string expected;
    name_length counted = name_length::characters;
};

const ending_case ending_cases[] = {
    {"short", "short", 10, "short"},
    {"exactly_fits", "abcdefghij", 10, "abcdefghij"},
    {"one_too_many", "abcdefghijk", 10, "\u2026cdefghijk"},
    {"escape_counts_once",
     "ab\x01"
     "cd",
     5, "ab\\001cd"},
    {"escape_kept_whole",
     "ab\x01"
     "cd",
     4, "\u2026\\001cd"},
    {"escape_left_out_whole",
     "ab\x01"
     "cd",
     3, "\u2026cd"},
    {"backslash_kept_whole", "ab\\cd", 4, "\u2026\\\\cd"},
    {"multibyte_characters", "\u00e9\u00e8\u00ea\u00eb", 3, "\u2026\u00ea\u00eb"},
    {"undecodable_bytes",
     "\xff\xfe"
     "ab",
     3, "\u2026ab"},
    {"no_room", "abc", 0, ""},
    {"room_for_the_ellipsis_only", "abc", 1, "\u2026"},
    {"one_character_in_one", "a", 1, "a"},
    {"escape_in_columns_fits", "a\x01", 5, "a\\001", name_length::columns},
    {"escape_in_columns_too_wide", "a\x01", 4, "\u2026", name_length::columns},
    {"escape_in_columns_kept_whole",
     "ab\x01"
     "cd",
     7, "\u2026\\001cd", name_length::columns},
};

class ShownNameEnding : public testing::TestWithParam<ending_case> {};

TEST_P(ShownNameEnding, KeepsTheLastCharactersShown)
{
    const ending_case &c = GetParam();
    EXPECT_EQ(shown_name_ending(c.raw, c.most, c.counted), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShownNameEnding, testing::ValuesIn(ending_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

struct size_case {
    const char *name;
    std::int64_t size;
    const char *label;
};

const size_case size_cases[] = {
    {"nothing", 0, "0 B"},
    {"bytes", 1023, "1023 B"},
    {"one_kibibyte", 1024, "1.0 KiB"},
    {"kibibytes", 1536, "1.5 KiB"},
    {"mebibytes", 5 << 20, "5.0 MiB"},
    {"gibibytes", std::int64_t{3} << 30, "3.0 GiB"},
    {"beyond_gibibytes", std::int64_t{5} << 40, "5120.0 GiB"},
};

class SizeLabel : public testing::TestWithParam<size_case> {};

TEST_P(SizeLabel, UsesTheLargestUnitNotAboveTheSize)
{
    EXPECT_EQ(size_label(GetParam().size), GetParam().label);
}

INSTANTIATE_TEST_SUITE_P(Cases, SizeLabel, testing::ValuesIn(size_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

struct ticks_case {
    const char *name;
    std::int64_t largest;
    std::string unit;
    std::vector<std::string> labels;
    double last_offset;
};

const ticks_case ticks_cases[] = {
    {"empty_files", 0, "B", {"0", "1"}, 1},
    {"few_bytes_whole_steps", 5, "B", {"0", "1", "2", "3", "4", "5"}, 5},
    {"bytes", 1000, "B", {"0", "200", "400", "600", "800", "1000"}, 1000},
    {"kibibytes_in_halves",
     4096,
     "KiB",
     {"0.0", "0.5", "1.0", "1.5", "2.0", "2.5", "3.0", "3.5", "4.0"},
     4096},
    {"mebibytes_in_fifths",
     3 << 19,
     "MiB",
     {"0.0", "0.2", "0.4", "0.6", "0.8", "1.0", "1.2", "1.4"},
     0x1.6666666666667p+20},
    {"gibibytes", std::int64_t{10} << 30, "GiB", {"0", "2", "4", "6", "8", "10"}, 10.0 * (1 << 30)},
};

class OffsetTicks : public testing::TestWithParam<ticks_case> {};

TEST_P(OffsetTicks, StepRoundlyInTheUnitThatFits)
{
    const ticks_case &c = GetParam();
    EXPECT_EQ(unit_for(c.largest == 0 ? 1 : c.largest).name, c.unit);
    std::vector<std::string> labels;
    const std::vector<offset_tick> ticks = offset_ticks(c.largest, 8);
    for (const offset_tick &tick : ticks)
        labels.push_back(tick.label);
    EXPECT_EQ(labels, c.labels);
    EXPECT_EQ(ticks.front().offset, 0);
    EXPECT_EQ(ticks.back().offset, c.last_offset);
}

INSTANTIATE_TEST_SUITE_P(Cases, OffsetTicks, testing::ValuesIn(ticks_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

std::string plot(std::string_view title, std::span<const plot_series> drawn,
                 const plot_left_out &left_out, const plot_thresholds &thresholds)
{
    std::string svg;
    write_svg_plot(title, drawn, left_out, thresholds,
                   [&](std::string_view piece) { svg += piece; });
    return svg;
}

std::size_t occurrences(const std::string &text, const std::string &word)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++count;
    return count;
}

// Whether a tag, from its < to its >, has an attribute whose name starts
// with "on": an event handler.
bool has_event_handler(std::string_view tag)
{
    for (std::size_t at = tag.find("on"); at != std::string_view::npos;
         at = tag.find("on", at + 1)) {
        if (at == 0 || (tag[at - 1] != ' ' && tag[at - 1] != '\n'))
            continue;
        std::size_t end = at + 2;
        while (end < tag.size() && std::isalpha(static_cast<unsigned char>(tag[end])) != 0)
            ++end;
        if (end < tag.size() && tag[end] == '=')
            return true;
    }
    return false;
}

// What would make the picture run code or fetch anything when opened, or
// read as other markup than written: scripts, event handlers, links,
// styles, embedded documents, and entities or declarations of any kind
// past XML's five. Scanned by hand: a regular expression over the whole
// picture recurses deeper than a Windows thread's stack.
void expect_inert(const std::string &svg)
{
    for (const char *word : {"<script", "href", "<style", "<foreignObject", "<image", "<use", "<a ",
                             "url(", "@import", "<!", "javascript:", "data:"})
        EXPECT_EQ(svg.find(word), std::string::npos) << word;
    EXPECT_EQ(occurrences(svg, "://"), 1U) << "only the namespace's name";
    EXPECT_EQ(occurrences(svg, "xmlns=\"http://www.w3.org/2000/svg\""), 1U);
    for (std::size_t at = svg.find('<'); at != std::string::npos; at = svg.find('<', at + 1)) {
        // Every < opens markup: the declaration, a tag or an end tag.
        const char next = at + 1 < svg.size() ? svg[at + 1] : '\0';
        EXPECT_TRUE((next >= 'a' && next <= 'z') || next == '/' || next == '?') << at;
        const std::size_t end = svg.find('>', at);
        ASSERT_NE(end, std::string::npos);
        EXPECT_FALSE(has_event_handler(std::string_view(svg).substr(at, end - at))) << at;
    }
    for (std::size_t at = svg.find('&'); at != std::string::npos; at = svg.find('&', at + 1)) {
        const std::string_view rest = std::string_view(svg).substr(at);
        EXPECT_TRUE(rest.starts_with("&amp;") || rest.starts_with("&lt;") ||
                    rest.starts_with("&gt;") || rest.starts_with("&quot;") ||
                    rest.starts_with("&apos;"))
            << at;
    }
    for (const char c : svg) {
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_FALSE(byte < 0x20 && c != '\n') << static_cast<int>(byte);
    }
}

// The columns of blocks of one byte, figures as given in order, laid over
// size bytes in count columns: blocks that are NaN are left out, so that
// their columns may stay empty.
std::vector<column_range> columns_of(std::int64_t size, int count,
                                     const std::vector<float> &figures)
{
    column_binner binner(size, count);
    occurrence_table unused{};
    for (std::size_t i = 0; i < figures.size(); ++i)
        if (!std::isnan(figures[i]))
            binner.add({static_cast<std::int64_t>(i), 1, &unused, figures[i], nullptr});
    return binner.columns();
}

const float no_block = std::numeric_limits<float>::quiet_NaN();

// What the paths of a class draw, their d attributes in order.
std::vector<std::string> paths_of(const std::string &svg, const std::string &kind)
{
    std::vector<std::string> paths;
    const std::string opening = "<path class=\"" + kind + "\" d=\"";
    for (std::size_t at = svg.find(opening); at != std::string::npos;
         at = svg.find(opening, at + 1)) {
        const std::size_t start = at + opening.size();
        paths.push_back(svg.substr(start, svg.find('"', start) - start));
    }
    return paths;
}

// A file alone, of fifteen bytes in five columns of three blocks, the
// third empty: the band from each column's lowest to its highest, the line
// through its mean, which is not the middle of the two, every coordinate to
// the tenth. The panel is 384 pixels high, 48 a bit, its foot at 450; the
// columns' middles at 156, 328, 500, 672 and 844.
TEST(SvgPlot, DrawsTheBandAndTheMeanOfEachColumnExactly)
{
    const std::vector<column_range> columns =
        columns_of(15, 5, {1, 2, 6, 4, 4, 4, no_block, no_block, no_block, 8, 0, 0, 6, 6, 6});
    const plot_series files[] = {{"fifteen", 15, 3.5F, columns}};
    const std::string svg = plot("t", files, {}, {7.0, std::nullopt});
    expect_inert(svg);
    EXPECT_EQ(paths_of(svg, "band"),
              std::vector<std::string>{"M 156.0 162.0 328.0 258.0 328.0 258.0 156.0 402.0 Z "
                                       "M 672.0 66.0 844.0 162.0 844.0 162.0 672.0 450.0 Z"});
    // 8/3 bits a byte, rounded down to a unit, is still 128.0 pixels.
    EXPECT_EQ(paths_of(svg, "mean"),
              std::vector<std::string>{"M 156.0 306.0 328.0 258.0 M 672.0 322.0 844.0 162.0"});
    EXPECT_NE(svg.find("<line x1=\"70\" y1=\"114.0\" x2=\"930\" y2=\"114.0\" stroke=\"#000\" "
                       "stroke-dasharray=\"6 4\"/>"),
              std::string::npos);
    EXPECT_NE(svg.find(">threshold 7</text>"), std::string::npos);
    EXPECT_NE(svg.find(">fifteen (15 B), 3.50 bits per byte</text>"), std::string::npos);
    EXPECT_NE(svg.find(">The one file measured, on its own offsets.</text>"), std::string::npos);
}

// A level stretch is drawn from its ends alone; where the level changes
// both sides of the step stay. The mean of 0, 0 and 1 is a third of a bit,
// 8 pixels in a panel of 24 pixels a bit.
TEST(SvgPlot, DrawsALevelStretchFromItsEnds)
{
    const std::vector<column_range> columns = columns_of(5, 5, {3, 2, 2, 2, 1});
    const std::vector<column_range> thirds = columns_of(3, 1, {0, 0, 1});
    const plot_series files[] = {{"steps", 5, 2.0F, columns}, {"thirds", 3, 0.9F, thirds}};
    const std::string svg = plot("t", files, {}, {});
    // Two files, 192 pixels high, 24 a bit: the first's foot at 258, the
    // second's at 506; columns a fifth of the width apart.
    EXPECT_EQ(paths_of(svg, "mean"),
              (std::vector<std::string>{"M 156.0 186.0 328.0 210.0 672.0 210.0 844.0 234.0",
                                        "M 500.0 498.0"}));
}

TEST(SvgPlot, DrawsAPanelOnItsOwnOffsetsForEachFile)
{
    const std::vector<column_range> tiny = columns_of(2, plot_columns, {3, 5});
    std::vector<float> halves(plot_columns * 2, 1);
    std::fill(halves.begin() + plot_columns, halves.end(), 7.9F);
    const std::vector<column_range> large = columns_of(plot_columns * 2, plot_columns, halves);
    const std::vector<column_range> none = columns_of(0, plot_columns, {});
    const plot_series files[] = {
        {"two bytes", 2, 1.0F, tiny},
        {"large", 600 << 20, 7.5F, large},
        {"empty", 0, std::numeric_limits<float>::quiet_NaN(), none},
    };
    const std::string svg = plot("Block entropy", files, {}, {7.5, 6});
    expect_inert(svg);
    EXPECT_TRUE(svg.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg "));
    EXPECT_TRUE(svg.ends_with("</svg>\n"));
    EXPECT_EQ(occurrences(svg, "<g class=\"file\">"), 3U);
    EXPECT_EQ(occurrences(svg, ">bits per byte</text>"), 3U);
    // Each axis to the file's own size: the two bytes' panel across the
    // whole width, as the large file's.
    EXPECT_NE(svg.find(">two bytes (2 B), 1.00 bits per byte</text>"), std::string::npos);
    EXPECT_NE(svg.find(">offset (B)</text>"), std::string::npos);
    EXPECT_NE(svg.find(">large (600.0 MiB), 7.50 bits per byte</text>"), std::string::npos);
    EXPECT_NE(svg.find(">offset (MiB)</text>"), std::string::npos);
    EXPECT_NE(svg.find(">empty (0 B), no bytes</text>"), std::string::npos);
    EXPECT_EQ(occurrences(svg, ">no blocks</text>"), 1U);
    // Three panels of 128 pixels, 16 a bit, 184 apart: the first byte's
    // figure 3, the second's 5, each over half the width.
    const std::vector<std::string> means = paths_of(svg, "mean");
    ASSERT_EQ(means.size(), 2U);
    EXPECT_EQ(means[0], "M 70.5 146.0 499.5 146.0 500.5 114.0 929.5 114.0");
    EXPECT_EQ(paths_of(svg, "band").size(), 2U);
    // A threshold and the level a run goes on at, in each panel, and one
    // mark in the key.
    EXPECT_EQ(occurrences(svg, "stroke-dasharray=\"6 4\""), 4U);
    EXPECT_EQ(occurrences(svg, "stroke-dasharray=\"2 3\""), 3U);
    EXPECT_EQ(occurrences(svg, ">threshold 7.5</text>"), 3U);
    EXPECT_EQ(occurrences(svg, ">goes on at 6</text>"), 3U);
    EXPECT_NE(svg.find(">lowest to highest block of a column</text>"), std::string::npos);
    EXPECT_NE(svg.find(">mean of its blocks</text>"), std::string::npos);
    EXPECT_NE(svg.find(">All 3 files measured, in the order measured, each on its own offsets."
                       "</text>"),
              std::string::npos);
}

TEST(SvgPlot, LeavesOutTheThresholdWhenNotGivenOrOffTheAxis)
{
    const std::vector<column_range> flat(10, column_range{1, 1});
    const std::vector<plot_series> files = {{"a", 10, 1.0F, flat}};
    for (const std::optional<double> threshold :
         {std::optional<double>(), std::optional(8.5), std::optional(-1.0)}) {
        const std::string svg = plot("t", files, {}, {threshold, threshold});
        EXPECT_EQ(svg.find("stroke-dasharray"), std::string::npos);
        EXPECT_EQ(svg.find("threshold"), std::string::npos);
    }
}

TEST(SvgPlot, SaysWhichFilesWereDrawnAndWhichLeftOut)
{
    const std::vector<column_range> flat(10, column_range{1, 1});
    const std::vector<plot_series> drawn = {{"kept", 10, 7.0F, flat}};
    const std::vector<plot_series> next = {
        {"next <one>", 2048, 6.5F, {}}, {"empty", 0, std::numeric_limits<float>::quiet_NaN(), {}}};
    const std::string svg = plot("t", drawn, {4, next}, {});
    expect_inert(svg);
    EXPECT_EQ(occurrences(svg, "<g class=\"file\">"), 1U);
    EXPECT_NE(svg.find(">Drawn: the 1 of the 5 files measured with the highest entropy, in the "
                       "order measured, each on its own offsets.</text>"),
              std::string::npos);
    EXPECT_NE(svg.find(">Left out: 4 files of lower entropy, the highest first:</text>"),
              std::string::npos);
    EXPECT_NE(svg.find(">next &lt;one&gt; (2.0 KiB), 6.50 bits per byte</text>"),
              std::string::npos);
    EXPECT_NE(svg.find(">empty (0 B), no bytes</text>"), std::string::npos);
    EXPECT_NE(svg.find(">and 2 more.</text>"), std::string::npos);

    const std::string one = plot("t", drawn, {1, std::span(next).first(1)}, {});
    EXPECT_NE(one.find(">Left out: 1 file of lower entropy:</text>"), std::string::npos);
    EXPECT_EQ(one.find("more.</text>"), std::string::npos);
    const std::string none = plot("t", {}, {}, {});
    expect_inert(none);
    EXPECT_EQ(none.find("<g class"), std::string::npos);
    EXPECT_NE(none.find(">No file of a size known before reading was measured.</text>"),
              std::string::npos);
}

struct name_case {
    const char *name;
    std::string raw;
    std::string shown;
};

const name_case name_cases[] = {
    {"markup", "<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
    {"ampersand_and_quotes", "a&b\"c'd", "a&amp;b&quot;c&apos;d"},
    {"entity_written_out", "&amp;", "&amp;amp;"},
    {"attribute_breaking", "\" onload=\"x", "&quot; onload=&quot;x"},
    {"newline", "two\nlines", "two\\012lines"},
    {"escape_sequence", "\x1b[31mred", "\\033[31mred"},
    {"undecodable_byte", "caf\xe9", "caf\\351"},
    {"noncharacters_xml_forbids", "\xef\xbf\xbe\xef\xbf\xbf", "\\357\\277\\276\\357\\277\\277"},
    {"backslash", "a\\b", "a\\\\b"},
    {"accented", "r\u00e9sum\u00e9", "r\u00e9sum\u00e9"},
};

class SvgPlotNames : public testing::TestWithParam<name_case> {};

TEST_P(SvgPlotNames, CannotBreakThePicture)
{
    const name_case &c = GetParam();
    const std::vector<column_range> flat(10, column_range{1, 1});
    const std::vector<plot_series> files = {{c.raw, 10, 1.0F, flat}};
    const std::vector<plot_series> left_out = {{c.raw, 10, 1.0F, {}}};
    const std::string svg = plot(c.raw, files, {1, left_out}, {});
    expect_inert(svg);
    EXPECT_NE(svg.find("<title>" + c.shown + "</title>"), std::string::npos);
    EXPECT_EQ(occurrences(svg, ">" + c.shown + " (10 B), 1.00 bits per byte</text>"), 2U);
}

INSTANTIATE_TEST_SUITE_P(Cases, SvgPlotNames, testing::ValuesIn(name_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

// The most a scan can put in: the most files drawn and named, of the
// longest names, each of the characters that grow most when escaped, with
// every column a spike whose mean lies apart from its ends.
TEST(SvgPlot, StaysSmallForAnyScan)
{
    std::vector<column_range> spikes(plot_columns);
    for (std::size_t i = 0; i < spikes.size(); ++i) {
        spikes[i] = {i % 2 == 0 ? 0.0F : 3.3F, i % 2 == 0 ? 8.0F : 7.7F};
        spikes[i].blocks = 3;
        for (const float figure : {spikes[i].low, spikes[i].high, 5.1F})
            spikes[i].sum.add(figure_units(figure));
    }
    std::string name;
    while (name.size() < 4096)
        name += "\"\xef\xbf\xbe\x01";
    const std::vector<plot_series> drawn(most_plotted_files,
                                         plot_series{name, std::int64_t{1} << 40, 7.99F, spikes});
    const std::vector<plot_series> named(most_named_left_out,
                                         plot_series{name, std::int64_t{1} << 40, 7.98F, {}});
    const std::string svg = plot(name, drawn, {1000000, named}, {7.0, 6.0});
    expect_inert(svg);
    EXPECT_LT(svg.size(), 400U * 1000U);
    EXPECT_EQ(paths_of(svg, "mean").size(), most_plotted_files);
    EXPECT_NE(svg.find(">and 999995 more.</text>"), std::string::npos);
}

struct chart_case {
    const char *name;
    std::string file;
    std::int64_t size;
    std::vector<column_range> columns;
    chart_characters characters;
    std::string expected;
    double threshold;
};

const std::vector<column_range> every_level = {
    {0, 0},     {0, 0.99F}, {1, 1}, {0, 2.5F}, {3, 3.5F}, {4, 4},
    {0, 5.01F}, {6, 6.99F}, {7, 7}, {0, 8},    {},        {-0x1p-22F, -0x1p-22F},
};

const chart_case chart_cases[] = {
    {"blocks", "firmware.bin", 1 << 20, every_level, chart_characters::blocks,
     "\u2026n (1.0 MiB)\n"
     "\u2581\u2581\u2582\u2583\u2584\u2585\u2586\u2587\u2587\u2588 \u2581\n",
     default_chart_threshold},
    {"ascii", "firmware.bin", 1 << 20, every_level, chart_characters::ascii,
     "\u2026n (1.0 MiB)\n..:-=+*##@ .\n", default_chart_threshold},
    // Full at or above the threshold, one bit a level below it, the
    // seventh level up to it: 7 is told from 8 whatever the threshold.
    {"threshold_7", "f", 12, every_level, chart_characters::ascii, "f (12 B)\n..:-=+*#@@ .\n", 7.0},
    {"threshold_4", "f", 12, every_level, chart_characters::ascii, "f (12 B)\n..:-=@@@@@ .\n", 4.0},
    {"threshold_0", "f", 12, every_level, chart_characters::ascii, "f (12 B)\n@@@@@@@@@@ @\n", 0.0},
    {"name_that_fits", "a\nb", 40, std::vector<column_range>(20, column_range{7.5F, 7.5F}),
     chart_characters::ascii, "a\\012b (40 B)\n@@@@@@@@@@@@@@@@@@@@\n", default_chart_threshold},
    {"empty_file", "empty", 0, std::vector<column_range>(12), chart_characters::blocks,
     "empty (0 B)\n            \n", default_chart_threshold},
};

class TerminalChart : public testing::TestWithParam<chart_case> {};

TEST_P(TerminalChart, DrawsOneCharacterAColumnByItsHighest)
{
    const chart_case &c = GetParam();
    EXPECT_EQ(chart_lines(c.file, c.size, c.columns, c.characters, c.threshold), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TerminalChart, testing::ValuesIn(chart_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

// The columns that a line takes on a terminal: one a character, the
// escapes' bytes being ASCII.
std::size_t terminal_columns(std::string_view line)
{
    std::size_t columns = 0;
    for (const char byte : line)
        columns += (static_cast<unsigned char>(byte) & 0xC0) != 0x80 ? 1 : 0;
    return columns;
}

// At every width, however long the name and its size, the heading fits
// and the chart fills the width exactly.
class ChartWidth : public testing::TestWithParam<int> {};

TEST_P(ChartWidth, NoLineIsWiderThanTheChart)
{
    const auto width = static_cast<std::size_t>(GetParam());
    const struct {
        std::string name;
        std::int64_t size;
    } files[] = {
        {"f", 2},
        {"a/long/path/to/the/firmware.bin", 1 << 20},
        {"\x01\x02\x03\xe9", std::int64_t{5} << 40},
        {"\u00e9t\u00e9", 7},
        {"empty", 0},
    };
    for (const auto &file : files) {
        const std::string lines =
            chart_lines(file.name, file.size, std::vector<column_range>(width, column_range{1, 1}),
                        chart_characters::blocks);
        const std::size_t heading_end = lines.find('\n');
        ASSERT_NE(heading_end, std::string::npos) << file.name;
        const std::string_view heading = std::string_view(lines).substr(0, heading_end);
        const std::string_view chart = std::string_view(lines).substr(heading_end + 1);
        EXPECT_GE(terminal_columns(heading), 1U) << file.name;
        EXPECT_LE(terminal_columns(heading), width) << file.name;
        EXPECT_EQ(terminal_columns(chart), width + 1) << file.name;
        EXPECT_EQ(chart.back(), '\n') << file.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, ChartWidth,
                         testing::Values(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 40, 80, 1000,
                                         most_chart_width));

struct columns_case {
    const char *name;
    const char *text;
    int width;
};

const columns_case columns_cases[] = {
    {"number", "132", 132},
    {"spaces_and_sign", " +57", 57},
    {"digits_then_letters", "80x", 80},
    {"negative", "-5", 0},
    {"none", "", 0},
    {"letters", "wide", 0},
    {"the_widest", "4096", most_chart_width},
    {"wider", "4097", most_chart_width},
    {"beyond_int", "2000000000000000000000", most_chart_width},
};

class WidthFromColumns : public testing::TestWithParam<columns_case> {};

TEST_P(WidthFromColumns, ReadsTheNumberUpToTheWidest)
{
    EXPECT_EQ(width_from_columns(GetParam().text), GetParam().width);
}

INSTANTIATE_TEST_SUITE_P(Cases, WidthFromColumns, testing::ValuesIn(columns_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

} // namespace
