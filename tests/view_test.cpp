#include "chart.h"
#include "plot_svg.h"
#include "view_labels.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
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

std::string plot(std::string_view title, const std::vector<plot_series> &files,
                 std::optional<double> threshold)
{
    std::string svg;
    write_svg_plot(title, files, threshold, [&](std::string_view piece) { svg += piece; });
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

std::vector<column_range> step_columns(int count)
{
    std::vector<column_range> columns(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const float bits = i < count / 2 ? 0.0F : 7.9F;
        columns[static_cast<std::size_t>(i)] = {bits, bits};
    }
    columns[static_cast<std::size_t>(count / 2)].low = 0.0F;
    return columns;
}

TEST(SvgPlot, DrawsAxesLinesLegendAndThreshold)
{
    const std::vector<column_range> step = step_columns(plot_columns);
    const std::vector<column_range> flat(100, column_range{4.25F, 4.5F});
    const std::vector<plot_series> files = {
        {"zeros-then-random.bin", 3 << 20, step},
        {"notes.txt", 1 << 20, flat},
        {"empty", 0, {}},
    };
    const std::string svg = plot("Block entropy", files, 7.5);
    expect_inert(svg);
    EXPECT_TRUE(svg.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg "));
    EXPECT_TRUE(svg.ends_with("</svg>\n"));
    EXPECT_NE(svg.find(">bits per byte</text>"), std::string::npos);
    for (const char *label : {">0<", ">2<", ">4<", ">6<", ">8<", ">0.0<", ">3.0<"})
        EXPECT_NE(svg.find(label), std::string::npos) << label;
    EXPECT_NE(svg.find(">offset (MiB)</text>"), std::string::npos);
    // The empty file has no line, only its place in the legend.
    EXPECT_EQ(occurrences(svg, "stroke-width=\"1.5\""), 2U);
    EXPECT_NE(svg.find(">zeros-then-random.bin (3.0 MiB)</text>"), std::string::npos);
    EXPECT_NE(svg.find(">notes.txt (1.0 MiB)</text>"), std::string::npos);
    EXPECT_NE(svg.find(">empty (0 B)</text>"), std::string::npos);
    EXPECT_EQ(occurrences(svg, "stroke-dasharray"), 1U);
    EXPECT_NE(svg.find(">threshold 7.5</text>"), std::string::npos);
    // The step from 0 to 7.9 bits as one upright stroke, at the middle
    // column; the flat file within the first third of the axis.
    EXPECT_NE(svg.find(" L500.5 432.0 L500.5 52.8 "), std::string::npos);
    EXPECT_NE(svg.find("M71.4 228.0 L71.4 216.0 L74.3 216.0"), std::string::npos);
    EXPECT_NE(svg.find("L355.2 228.0\""), std::string::npos);
}

TEST(SvgPlot, LeavesOutTheThresholdWhenNotGivenOrOffTheAxis)
{
    const std::vector<column_range> flat(10, column_range{1, 1});
    const std::vector<plot_series> files = {{"a", 10, flat}};
    for (const std::optional<double> threshold :
         {std::optional<double>(), std::optional(8.5), std::optional(-1.0)}) {
        const std::string svg = plot("t", files, threshold);
        EXPECT_EQ(svg.find("stroke-dasharray"), std::string::npos);
        EXPECT_EQ(svg.find("threshold"), std::string::npos);
    }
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
    const std::vector<plot_series> files = {{c.raw, 10, flat}};
    const std::string svg = plot(c.raw, files, std::nullopt);
    expect_inert(svg);
    EXPECT_NE(svg.find("<title>" + c.shown + "</title>"), std::string::npos);
    EXPECT_NE(svg.find(">" + c.shown + " (10 B)</text>"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, SvgPlotNames, testing::ValuesIn(name_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

// The most a scan can put in: many files of the longest names, each of the
// characters that grow most when escaped, with every column a spike.
TEST(SvgPlot, StaysSmallForAnyScan)
{
    std::vector<column_range> spikes(most_columns);
    for (std::size_t i = 0; i < spikes.size(); ++i)
        spikes[i] = {i % 2 == 0 ? 0.0F : 3.3F, i % 2 == 0 ? 8.0F : 7.7F};
    std::string name;
    while (name.size() < 4096)
        name += "\"\xef\xbf\xbe\x01";
    const std::vector<plot_series> files(25, plot_series{name, std::int64_t{1} << 40, spikes});
    const std::string svg = plot(name, files, 7.0);
    expect_inert(svg);
    EXPECT_LT(svg.size(), 300U * 1000U);
    EXPECT_EQ(occurrences(svg, "stroke-width=\"1.5\""), most_plotted_files);
    EXPECT_NE(svg.find(">and 15 more files, not drawn</text>"), std::string::npos);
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
