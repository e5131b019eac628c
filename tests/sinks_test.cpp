// entropy-scan's sinks on their own: measurements fed by hand, as the
// producer would hand them on, and the text that each writes.
#include "chart_sink.h"
#include "failures.h"
#include "fields.h"
#include "plot_sink.h"
#include "records.h"
#include "sample_parts.h"
#include "sink_list.h"
#include "walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// What the sinks wrote, records and messages in one transcript in order.
class recorded_output : public scan_output {
public:
    // The text is kept even when the answer is false, so a test can still see what was tried after
    // output failed.
    bool write(std::string_view records) override
    {
        text += records;
        return writable;
    }
    bool fail(const std::string &what, const std::string &reason) override
    {
        text += "[fail " + what + ": " + reason + "]";
        return writable;
    }
    bool note(const std::string &what, const std::string &reason) override
    {
        text += "[note " + what + ": " + reason + "]";
        return writable;
    }

    std::string text;
    // Set to false, it makes all three calls report failed output, as a closed pipe would; the
    // sinks have to pass that answer on.
    bool writable = true;
};

occurrence_table table_of(std::string_view bytes)
{
    occurrence_table table{};
    add_occurrences(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), &table);
    return table;
}

// Feeds sink one file as the producer does: its blocks of block_size, when
// more than 0, then the file. known_size is -1 for a size not known before
// reading.
void feed(measurement_sink &sink, const std::string &name, std::string_view bytes,
          std::int64_t block_size, std::int64_t known_size)
{
    // With a block_size of 0 the sink gets file_measured alone, without file_started or
    // blocks_ended. The assertion leaves only this function, so a refused file skips its blocks
    // and its measurement while the calling test goes on.
    if (block_size != 0) {
        ASSERT_TRUE(sink.file_started({name, known_size}));
        block_splitter blocks(block_size,
                              [&](const block &counted) { sink.block_counted(counted); });
        // add hands on the blocks that fill up, and finish the short one at the end. Without
        // finish, the last bytes of a file whose size is no multiple of block_size would never
        // reach the sink.
        blocks.add(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
        blocks.finish();
        sink.blocks_ended();
    }
    const occurrence_table table = table_of(bytes);
    // The table is counted afresh over all the bytes rather than added up from the blocks, so the
    // file's figure does not depend on how it was split. The sums stay zero, as no sink fed this
    // way is asked for a field that needs them.
    sink.file_measured({name, known_size, table, entropy(&table), byte_sums{}});
}

// For a file whose size is known beforehand, which is then the length of bytes. Tests of an
// unknown size pass -1 to the longer form.
void feed(measurement_sink &sink, const std::string &name, std::string_view bytes,
          std::int64_t block_size = 0)
{
    feed(sink, name, bytes, block_size, static_cast<std::int64_t>(bytes.size()));
}

TEST(RecordFields, LayOutTheHelpsRecordParagraph)
{
    EXPECT_EQ(record_layout_text(),
              "A tsv record is ENTROPY<TAB>SAVING<TAB>SIZE<TAB>NAME; a block's holds\n"
              "OFFSET<TAB>LENGTH in place of SIZE, a run's START<TAB>END, END one past it.\n");
}

TEST(RecordFields, DescribeEachFieldOnALine)
{
    EXPECT_EQ(field_descriptions(),
              "  entropy   the entropy in bits per byte, with --digits decimals\n"
              "  saving    the whole percentage an optimal code would save\n"
              "  size      the file's size in bytes, or those --offset and --length measure\n"
              "  offset    where the block starts\n"
              "  length    the block's length in bytes\n"
              "  start     where the run starts\n"
              "  end       where the run ends, one past its last byte\n"
              "  level     high or random for --regions' runs, low for --low-regions'\n"
              "  chi2      Pearson's chi-square of the byte counts against the uniform\n"
              "  p         the probability that random bytes give a chi-square as large\n"
              "  mean      the mean of the bytes\n"
              "  serial    the correlation of each byte with the next\n"
              "  pi        the Monte Carlo estimate of pi from 6-byte groups\n"
              "  pi_error  its error in percent of pi\n"
              "  distinct  the number of byte values that occur\n"
              "  counts    the count of each byte value, 0 to 255\n"
              "  path      the file's name\n");
}

// Joined by commas as in a field list, so the result can be compared directly with the text that
// parse_field_list was given.
std::string names_of(const std::vector<const record_field *> &fields)
{
    std::string names;
    for (const record_field *field : fields)
        names += (names.empty() ? "" : ",") + std::string(field->name);
    return names;
}

TEST(RecordFields, GiveEachKindItsOwn)
{
    // The three kinds differ only in how they place the stretch: a size, an offset and length, or
    // a start and end. The other known fields, such as chi2 or level, are in no default.
    EXPECT_EQ(names_of(fields_of(record_kind::file)), "entropy,saving,size,path");
    EXPECT_EQ(names_of(fields_of(record_kind::block)), "entropy,saving,offset,length,path");
    EXPECT_EQ(names_of(fields_of(record_kind::run)), "entropy,saving,start,end,path");
}

struct field_list_case {
    const char *name;
    const char *list;
    bool taken;
    const char *outcome; // the names taken, or the problem
};

// Names are matched exactly, with neither case nor spaces forgiven. A list with nothing in it has
// a message of its own, while an empty name between or after commas counts as an unknown field ''.
const field_list_case field_list_cases[] = {
    {"one", "size", true, "size"},
    {"in_the_order_given", "path,entropy,end", true, "path,entropy,end"},
    {"every_field", "entropy,saving,size,offset,length,start,end,path", true,
     "entropy,saving,size,offset,length,start,end,path"},
    {"unknown", "entropy,bits", false, "unknown field 'bits'"},
    {"column_name_is_no_field", "ENTROPY", false, "unknown field 'ENTROPY'"},
    {"repeated", "size,path,size", false, "field 'size' given twice"},
    {"empty_list", "", false, "no field named"},
    {"empty_name", "size,,path", false, "unknown field ''"},
    {"trailing_comma", "size,", false, "unknown field ''"},
    {"space", "size, path", false, "unknown field ' path'"},
};

class FieldList : public testing::TestWithParam<field_list_case> {};

TEST_P(FieldList, TakesKnownNamesOnce)
{
    const field_list_case &c = GetParam();
    std::vector<const record_field *> fields;
    std::string problem;
    // Stops here on a wrong verdict, since the next line reads either the fields or the problem
    // depending on which one the case expects.
    ASSERT_EQ(parse_field_list(c.list, &fields, &problem), c.taken);
    EXPECT_EQ(c.taken ? names_of(fields) : problem, c.outcome);
}

INSTANTIATE_TEST_SUITE_P(Cases, FieldList, testing::ValuesIn(field_list_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

// "hello world\n": 3.02 bits a byte, a saving of 62 %; "aab" 0.92 and 88.
struct format_case {
    const char *name;
    record_style style;
    record_kind kind;
    std::string file; // the name
    std::string bytes;
    // Where the stretch begins. Its length comes from the table, so a run of the 12 bytes of
    // "hello world\n" at offset 3 ends at 3 + 12 = 15. A file's record shows no offset.
    std::int64_t offset;
    std::string expected;
};

// The saving is cut down, not rounded: "aab" has 0.9183 bits a byte, which saves 88.5 % of 8 bits
// and is written as 88. The entropy is rounded, so with no digits it becomes 1, yet the saving
// stays 88 because it is taken from the unrounded figure.
const format_case format_cases[] = {
    {"file_tsv", {}, record_kind::file, "hello", "hello world\n", 0, "3.02\t62\t12\thello\n"},
    {"file_csv",
     {record_format::csv},
     record_kind::file,
     "hello",
     "hello world\n",
     0,
     "3.02,62,12,hello,\r\n"},
    {"file_json",
     {record_format::json},
     record_kind::file,
     "hello",
     "hello world\n",
     0,
     "{\"path\":\"hello\",\"size\":12,\"entropy\":3.02,\"saving\":62}\n"},
    {"file_null",
     {record_format::tsv, true},
     record_kind::file,
     "a\nb",
     "aab",
     0,
     std::string("0.92\t88\t3\ta\nb") + '\0'},
    {"digits",
     {record_format::tsv, false, 5},
     record_kind::file,
     "aab",
     "aab",
     0,
     "0.91830\t88\t3\taab\n"},
    {"no_digits",
     {record_format::tsv, false, 0},
     record_kind::file,
     "aab",
     "aab",
     0,
     "1\t88\t3\taab\n"},
    {"block_tsv", {}, record_kind::block, "f", "aab", 6, "0.92\t88\t6\t3\tf\n"},
    {"block_json",
     {record_format::json},
     record_kind::block,
     "f",
     "aab",
     6,
     "{\"path\":\"f\",\"offset\":6,\"length\":3,\"entropy\":0.92,\"saving\":88}\n"},
    {"run_csv",
     {record_format::csv},
     record_kind::run,
     "f",
     "hello world\n",
     3,
     "3.02,62,3,15,f,\r\n"},
    {"run_json",
     {record_format::json},
     record_kind::run,
     "f",
     "hello world\n",
     3,
     "{\"path\":\"f\",\"start\":3,\"end\":15,\"entropy\":3.02,\"saving\":62}\n"},
    // No bytes, no figure: an empty field where a reader of text expects a
    // number, so that sort -n and awk put it below 0, null in json.
    {"empty_tsv", {}, record_kind::file, "e", "", 0, "\t\t0\te\n"},
    {"empty_csv", {record_format::csv}, record_kind::file, "e", "", 0, ",,0,e,\r\n"},
    {"empty_json",
     {record_format::json},
     record_kind::file,
     "e",
     "",
     0,
     "{\"path\":\"e\",\"size\":0,\"entropy\":null,\"saving\":null}\n"},
    // tsv shows names as messages show them.
    {"control_name_tsv", {}, record_kind::file, "a\tb", "aab", 0, "0.92\t88\t3\ta\\011b\n"},
};

class RecordFormat : public testing::TestWithParam<format_case> {};

TEST_P(RecordFormat, WritesTheKindsFieldsInTheFormatsOrder)
{
    const format_case &c = GetParam();
    const occurrence_table table = table_of(c.bytes);
    // The null pointer stands for the sums: the default fields need none, so the table and its
    // entropy are enough to write these records.
    EXPECT_EQ(format_record(c.style, fields_of(c.kind),
                            {c.file, c.offset, table, entropy(&table), nullptr}),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordFormat, testing::ValuesIn(format_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

// A name in csv and json: the string that their readers return is the
// name, or the name with U+FFFD for each byte outside UTF-8, its bytes then
// in base64 beside it.
struct written_name_case {
    const char *name;
    std::string file;
    // Csv has both columns in every record, so a name that is valid UTF-8 ends in a comma with an
    // empty path_bytes after it. Json leaves the second key out instead.
    std::string csv;  // the path and path_bytes fields
    std::string json; // the path, and path_bytes where there is one
};

// In base64, three bytes make four characters and a shorter rest is padded: the two bytes 61 ff
// become "Yf8=", and the four bytes of cut_sequence become eight characters ending in "==". The
// base64 is of the original bytes, not of the text with U+FFFD in it.
const written_name_case written_name_cases[] = {
    {"plain", "a b", "a b,", "\"path\":\"a b\""},
    // Quoted for one reason at a time.
    {"comma", "a,b", "\"a,b\",", "\"path\":\"a,b\""},
    {"quote", "a\"b", "\"a\"\"b\",", "\"path\":\"a\\\"b\""},
    {"leading_space", " a", "\" a\",", "\"path\":\" a\""},
    {"trailing_space", "a ", "\"a \",", "\"path\":\"a \""},
    {"carriage_return", "a\rb", "\"a\rb\",", "\"path\":\"a\\rb\""},
    {"line_feed", "a\nb", "\"a\nb\",", "\"path\":\"a\\nb\""},
    {"backslash", "a\\012", "a\\012,", "\"path\":\"a\\\\012\""},
    {"controls", "\x01\x1b\t\x7f", "\x01\x1b\t\x7f,", "\"path\":\"\\u0001\\u001b\\t\\u007f\""},
    {"c1_control", "a\xc2\x85", "a\xc2\x85,", "\"path\":\"a\\u0085\""},
    {"wide", "\xe6\x96\x87", "\xe6\x96\x87,", "\"path\":\"\xe6\x96\x87\""},
    // Not UTF-8: each stray byte one U+FFFD, the bytes in base64 with padding.
    {"stray_byte", "a\xff",
     "a\xef\xbf\xbd,Yf8=", "\"path\":\"a\xef\xbf\xbd\",\"path_bytes\":\"Yf8=\""},
    {"cut_sequence", "\xe6\x96,\"", "\"\xef\xbf\xbd\xef\xbf\xbd,\"\"\",5pYsIg==",
     "\"path\":\"\xef\xbf\xbd\xef\xbf\xbd,\\\"\",\"path_bytes\":\"5pYsIg==\""},
    {"surrogate",
     "\xed\xa0\x80"
     "ab",
     "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"
     "ab,7aCAYWI=",
     "\"path\":\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"
     "ab\",\"path_bytes\":\"7aCAYWI=\""},
};

class WrittenName : public testing::TestWithParam<written_name_case> {};

TEST_P(WrittenName, ReadsBackAsTheName)
{
    const written_name_case &c = GetParam();
    const occurrence_table table = table_of("aab");
    // The bytes are "aab" for each name, so the figures 0.92, 88 and 3 are fixed and a difference
    // can only come from how the name is written.
    const measured_stretch stretch{c.file, 0, table, entropy(&table), nullptr};
    EXPECT_EQ(format_record({record_format::csv}, fields_of(record_kind::file), stretch),
              "0.92,88,3," + c.csv + "\r\n");
    EXPECT_EQ(format_record({record_format::json}, fields_of(record_kind::file), stretch),
              "{" + c.json + ",\"size\":3,\"entropy\":0.92,\"saving\":88}\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, WrittenName, testing::ValuesIn(written_name_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

TEST(RecordHeader, NamesTheFieldsInCsvOnly)
{
    EXPECT_EQ(records_header({record_format::csv}, fields_of(record_kind::run)),
              "entropy,saving,start,end,path,path_bytes\r\n");
    // Json names its fields in each record and tsv is written bare, so both headers are empty and
    // starting such a sink has nothing to print.
    EXPECT_EQ(records_header({record_format::json}, fields_of(record_kind::file)), "");
    EXPECT_EQ(records_header({}, fields_of(record_kind::file)), "");
}

// "aab" then "hello world\n" in blocks of 3: 0.92, then four of 1.58; the
// run of the last four is "hello world\n", 3.02.
TEST(RecordSink, WritesEachKindAsItsBytesAreCounted)
{
    // One output serves three sinks in turn and is cleared between them, so each expected text
    // holds a single sink's records. Only the csv sink is started, because only csv has a header
    // to write.
    recorded_output output;
    record_sink blocks({record_format::csv}, {}, record_kind::block, std::nullopt, output);
    ASSERT_TRUE(blocks.start());
    feed(blocks, "f", "aabhello world\n", 3);
    EXPECT_EQ(output.text, "entropy,saving,offset,length,path,path_bytes\r\n0.92,88,0,3,f,\r\n"
                           "1.58,80,3,3,f,\r\n1.58,80,6,3,f,\r\n1.58,80,9,3,f,\r\n"
                           "1.58,80,12,3,f,\r\n");

    output.text.clear();
    // At a threshold of 1.0 the blocks of 1.58 bits join and those of 0.92 break the run. In f the
    // run goes from 3 to the end at 15, g has none, and in h the closing "aab" ends it at 12. The
    // entropy written is that of the run's bytes taken together, 3.02, not the mean of its blocks.
    record_sink runs({}, {}, record_kind::run, 1.0, output);
    feed(runs, "f", "aabhello world\n", 3);
    feed(runs, "g", "aab", 3);
    feed(runs, "h", "hello world\naab", 3);
    EXPECT_EQ(output.text, "3.02\t62\t3\t15\tf\n3.02\t62\t0\t12\th\n");

    output.text.clear();
    // A sink for files passes over the blocks it is fed and writes one record when the file is
    // measured, so f, fed with blocks, and g, fed without, come out alike.
    record_sink files({}, {}, record_kind::file, std::nullopt, output);
    feed(files, "f", "aabhello world\n", 3);
    feed(files, "g", "aab");
    EXPECT_EQ(output.text, "3.32\t58\t15\tf\n0.92\t88\t3\tg\n");
}

TEST(RecordSink, KeepsTheRecordsWithinTheBounds)
{
    recorded_output output;
    // 1.58496 lies above 1.58: the bounds compare the figure unrounded.
    record_sink blocks({}, {0.5, 1.58, true}, record_kind::block, std::nullopt, output);
    feed(blocks, "f", "aabhello world\n", 3);
    record_sink files({}, {0.0, 8.0, true}, record_kind::file, std::nullopt, output);
    // Bounds of 0 to 8 admit any figure, but an empty file has no figure at all, so once bounds
    // are set it is left out. Without bounds its record is written with empty fields.
    feed(files, "empty", "");
    feed(files, "aab", "aab");
    EXPECT_EQ(output.text, "0.92\t88\t0\t3\tf\n0.92\t88\t3\taab\n");
}

TEST(RecordSink, TakesNoMoreOnceOutputFails)
{
    recorded_output output;
    // Set before any sink is fed, so the very first record meets failed output.
    output.writable = false;
    record_sink files({}, {}, record_kind::file, std::nullopt, output);
    const occurrence_table table = table_of("aab");
    EXPECT_FALSE(files.file_measured({"aab", 3, table, entropy(&table), byte_sums{}}));
    record_sink blocks({}, {}, record_kind::block, std::nullopt, output);
    // Starting a file writes no record, so the sink cannot know yet that output has failed; the
    // first block's record is what tells it.
    ASSERT_TRUE(blocks.file_started({"aab", 3}));
    EXPECT_FALSE(blocks.block_counted({0, 3, &table, entropy(&table).bits_per_byte, nullptr}));
}

// Zeros then text of 2 bits a byte, in blocks of 4, a column a byte.
TEST(ChartSink, DrawsAFileOfKnownSizeAndTellsOfOthers)
{
    recorded_output output;
    // Twelve columns for a file of 12 bytes give each byte its own. The first block holds only
    // zeros and is drawn as dots; the two after it have four different bytes each, so 2 bits a
    // byte, drawn as dashes.
    chart_sink chart(12, chart_characters::ascii, default_chart_threshold, output);
    feed(chart, "zt", std::string(4, '\0') + "abcdefgh", 4);
    // A column's share of the file can't be worked out without the size, so this file gets a note
    // in place of a chart. An empty file has a known size and keeps its heading, over a row of 12
    // blanks.
    feed(chart, "-", "abcd", 4, -1);
    feed(chart, "empty", "", 4);
    EXPECT_EQ(output.text, "zt (12 B)\n....--------\n"
                           "[note -: size not known before reading: left out of the chart]"
                           "empty (0 B)\n            \n");
}

TEST(PlotSink, KeepsTheFilesOfKnownSizeForThePicture)
{
    recorded_output output;
    plot_sink plot(4096, {7.0, std::nullopt}, true, output);
    // Measured first but of 0 bits a byte, so it shows that entropy decides before the order of
    // measuring does. Its name also has to be escaped to be legal in the SVG.
    feed(plot, "first <file>", std::string(8192, 'a'), 4096);
    feed(plot, "-", "abcd", 4096, -1);
    // Eleven files of equal entropy for ten panels: f0 to f9 are drawn and f10 is left out by
    // order alone. With the first file that makes 12 measured; the one of unknown size is not
    // counted.
    for (int i = 0; i < 11; ++i)
        feed(plot, "f" + std::to_string(i), "abcd", 4096);
    EXPECT_EQ(output.text, "[note -: size not known before reading: left out of the plot]");
    std::string svg;
    plot.draw([&](std::string_view piece) { svg += piece; });
    EXPECT_NE(svg.find(">Block entropy, 4 KiB blocks</text>"), std::string::npos);
    // Of the files of equal entropy, those measured first, each heading a
    // panel; the one of 0 bits a byte below them all.
    const std::string heading = "font-weight=\"bold\">";
    EXPECT_NE(svg.find(heading + "f0 (4 B), 2.00 bits per byte</text>"), std::string::npos);
    EXPECT_NE(svg.find(heading + "f9 (4 B), 2.00 bits per byte</text>"), std::string::npos);
    EXPECT_EQ(svg.find(heading + "f10 "), std::string::npos);
    EXPECT_NE(svg.find(">Drawn: the 10 of the 12 files measured"), std::string::npos);
    EXPECT_NE(svg.find(">Left out: 2 files of lower entropy, the highest first:</text>"),
              std::string::npos);
    // The names left out are listed from the highest entropy down, so f10 at 2 bits has to come
    // before the first file at 0 bits.
    const std::size_t named = svg.find(">f10 (4 B), 2.00 bits per byte</text>");
    EXPECT_NE(named, std::string::npos);
    EXPECT_GT(svg.find(">first &lt;file&gt; (8.0 KiB), 0.00 bits per byte</text>"), named);
    // Both files left out fit in the list of names, so no line counting further ones may follow.
    EXPECT_EQ(svg.find("more.</text>"), std::string::npos);
    EXPECT_NE(svg.find("threshold 7"), std::string::npos);
}

// Thirty files, of 1 to 30 byte values each, in a scrambled order: the ten
// of most values are drawn, in the order measured, the five after them
// named, and the fifteen others counted.
TEST(PlotSink, DrawsTheFilesOfHighestEntropyInTheOrderMeasured)
{
    recorded_output output;
    plot_sink plot(4, {}, true, output);
    // 7 and 30 share no factor, so i from 0 to 29 gives each number from 1 to 30 once. For i = 3
    // it is 1 + 21 = 22, hence the name f3-22.
    const auto values_of = [](int i) { return 1 + (7 * i) % 30; };
    for (int i = 0; i < 30; ++i) {
        std::string bytes;
        // Each value occurs once, so a file of n values has log2 n bits a byte, and more values
        // mean a higher entropy with no ties: 30 values give 4.91 bits, 16 give 4.
        for (int value = 0; value < values_of(i); ++value)
            bytes += static_cast<char>('A' + value);
        feed(plot, "f" + std::to_string(i) + "-" + std::to_string(values_of(i)), bytes, 4);
    }
    // Has no entropy and so ranks below all the others, yet it counts as measured: 31 files, 21 of
    // them left out, five named, and 15 + 1 = 16 in the closing count.
    feed(plot, "empty", "", 4);
    std::string svg;
    plot.draw([&](std::string_view piece) { svg += piece; });
    EXPECT_EQ(output.text, "");
    std::vector<std::string> panels;
    // The text searched for is 20 characters long and its last is the f that begins the name, so
    // the name starts at 19 and runs to the next space.
    for (std::size_t at = svg.find("font-weight=\"bold\">f"); at != std::string::npos;
         at = svg.find("font-weight=\"bold\">f", at + 1))
        panels.push_back(svg.substr(at + 19, svg.find(' ', at + 19) - at - 19));
    // These are the files of 21 to 30 values. They stand by their index and not by their number of
    // values, which would put f17-30 first.
    EXPECT_EQ(panels, (std::vector<std::string>{"f3-22", "f4-29", "f8-27", "f12-25", "f16-23",
                                                "f17-30", "f20-21", "f21-28", "f25-26", "f29-24"}));
    EXPECT_NE(svg.find(">Drawn: the 10 of the 31 files measured"), std::string::npos);
    EXPECT_NE(svg.find(">Left out: 21 files of lower entropy, the highest first:</text>"),
              std::string::npos);
    // Each name must be found further on than the one before, which checks the order of the list
    // as well as its content: 20 values down to 16.
    std::size_t last = 0;
    for (const char *name : {">f7-20 ", ">f24-19 ", ">f11-18 ", ">f28-17 ", ">f15-16 "}) {
        const std::size_t at = svg.find(name);
        EXPECT_NE(at, std::string::npos) << name;
        EXPECT_GT(at, last) << name;
        last = at;
    }
    EXPECT_NE(svg.find(">and 16 more.</text>"), std::string::npos);
    EXPECT_EQ(svg.find(">empty "), std::string::npos);
}

TEST(PlotSink, LeavesTheNoteToTheChart)
{
    recorded_output output;
    // The false tells the plot to keep quiet about a file it leaves out; when a chart runs beside
    // it, the chart gives that note and the user would read it twice.
    plot_sink plot(1000, {}, false, output);
    feed(plot, "-", "abcd", 1000, -1);
    EXPECT_EQ(output.text, "");
    std::string svg;
    plot.draw([&](std::string_view piece) { svg += piece; });
    // The picture is drawn even with no file to show. 1000 is no whole number of KiB, so the title
    // gives the block size in bytes, where 4096 became 4 KiB.
    EXPECT_NE(svg.find(">Block entropy, 1000 B blocks</text>"), std::string::npos);
}

TEST(FailureMessages, GiveTheReasonOfEachFailure)
{
    recorded_output output;
    failure_messages failures(output);
    // file_changed and directory_changed are passed where an errno value goes, but have messages
    // of their own; other errors get the system's text. The result is what the output answered, so
    // true here.
    EXPECT_TRUE(failures.file_failed("a", file_changed));
    EXPECT_TRUE(failures.file_failed("b", directory_changed));
    EXPECT_TRUE(failures.file_failed("c", ENOENT));
    EXPECT_EQ(output.text, "[fail a: file changed as it was read]"
                           "[fail b: directory changed as it was walked]"
                           "[fail c: " +
                               std::string(std::strerror(ENOENT)) + "]");
}

// The sinks of a block view over one transcript: the records or the
// chart, the plot's picture after them, the failures between.
struct view_case {
    const char *name;
    record_kind kind;
    const char *fields;
    // The entropy from which a block belongs to a high run. It is also handed to the plot,
    // together with the choice's run_keep.
    std::optional<double> run_threshold;
    record_choice choice;
    entropy_bounds bounds;
    bool chart;
};

// What a record_choice adds to the fields: random, random_runs, run_keep, low_runs.
record_choice choice_of(std::optional<random_test> random, std::optional<random_test> random_runs,
                        std::optional<double> run_keep, std::optional<double> low_runs)
{
    // The first member, the fields, stays empty here: view_sinks fills it from the case's own list
    // of names.
    return {{}, random, random_runs, run_keep, low_runs};
}

const view_case view_cases[] = {
    {"block_records",
     record_kind::block,
     "entropy,offset,length,counts,serial,pi",
     std::nullopt,
     {},
     {},
     false},
    {"block_records_within_bounds",
     record_kind::block,
     "entropy,offset,chi2",
     std::nullopt,
     {},
     {3.5, 7.9, true},
     false},
    {"random_block_records",
     record_kind::block,
     "entropy,offset,p",
     std::nullopt,
     choice_of(random_test{0.01}, std::nullopt, std::nullopt, std::nullopt),
     {},
     false},
    {"runs", record_kind::run, "entropy,start,end,counts,serial,pi", 6.5, {}, {}, false},
    {"runs_with_hysteresis",
     record_kind::run,
     "entropy,start,end,counts",
     6.5,
     choice_of(std::nullopt, std::nullopt, 3.5, std::nullopt),
     {},
     false},
    {"runs_high_and_low",
     record_kind::run,
     "level,start,end,entropy",
     6.5,
     choice_of(std::nullopt, std::nullopt, 3.5, 1.5),
     {},
     false},
    {"random_and_low_runs",
     record_kind::run,
     "level,start,end,p",
     std::nullopt,
     choice_of(std::nullopt, random_test{0.01}, std::nullopt, 0.5),
     {},
     false},
    {"chart", record_kind::file, "entropy", std::nullopt, {}, {}, true},
};

struct view_sinks {
    // The plot gives the note on files of unknown size only when no chart is there to do so.
    explicit view_sinks(const view_case &c)
        : plot(block_size, {c.run_threshold, c.choice.run_keep}, !c.chart, output)
    {
        // A copy, because fields_for writes the chosen fields into it and the case itself is
        // const.
        record_choice choice = c.choice;
        std::vector<const record_field *> chosen;
        std::string problem;
        EXPECT_TRUE(parse_field_list(c.fields, &chosen, &problem)) << problem;
        EXPECT_TRUE(fields_for(c.kind, chosen, &choice.fields, &problem)) << problem;
        sums = sums_needed(choice.fields);
        // The order of adding is the order in which the sinks are fed, and all of them write to
        // one output, so it also fixes the order of the transcript.
        all.add(failures);
        all.add(plot);
        // emplace builds the sink inside this struct, where it lives as long as the list that
        // feeds it. The chart's 37 columns share no factor with the 256 bytes of a block, so
        // column edges fall inside blocks as well as on their edges.
        if (c.chart)
            all.add(chart.emplace(37, chart_characters::ascii, default_chart_threshold, output));
        else
            all.add(
                records.emplace(record_style{}, c.bounds, c.kind, c.run_threshold, output, choice));
    }

    // The picture exists only once draw is called, so it comes after everything that was written
    // while the files were fed.
    std::string transcript() const
    {
        std::string svg;
        plot.draw([&](std::string_view piece) { svg += piece; });
        return output.text + svg;
    }

    static constexpr std::int64_t block_size = 256;
    // Declared before the sinks because members are built in this order, and each sink is given
    // output when it is built.
    recorded_output output;
    failure_messages failures{output};
    plot_sink plot;
    std::optional<chart_sink> chart;
    std::optional<record_sink> records;
    sink_list all;
    // The sums that the chosen fields need. The splitter has to be told of them before it counts,
    // as they can't be had from a block's table afterwards.
    unsigned sums = no_sums;
};

// Parts of 0, about 4 and nearly 8 bits a byte, in and across blocks of
// 256 bytes, the last short.
const std::string view_bytes = std::string(1000, '\0') + text(3000) + random_bytes(2500, 1) +
                               text(700) + random_bytes(1800, 2) + std::string(300, '\0') +
                               random_bytes(999, 3);

// Each block with its table and sums, as a job holds it while it counts.
struct kept_block {
    block counted;
    occurrence_table table;
    byte_sums sums;
};

std::vector<kept_block> blocks_of(std::string_view bytes, std::int64_t block_size, unsigned sums)
{
    std::vector<kept_block> blocks;
    block_splitter splitter(
        block_size,
        [&](const block &b) {
            // The block only points at its table and sums, which belong to the splitter, so both
            // are copied while the call lasts.
            blocks.push_back({b, *b.table, *b.sums});
        },
        sums);
    splitter.add(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
    splitter.finish();
    // Only now are the blocks pointed at their own copies: while the vector was still growing, its
    // elements could move and leave such pointers dangling. For the same reason nothing may be
    // appended to it after this loop.
    for (kept_block &b : blocks) {
        b.counted.table = &b.table;
        b.counted.sums = &b.sums;
    }
    return blocks;
}

// Feeds two files, the first failing after its first failed_after blocks
// when given: one block at a time when batch_length is 0, else in batches
// of that many blocks, each made and filled before the file's turn.
std::string view_transcript(const view_case &c, std::size_t batch_length,
                            std::optional<std::size_t> failed_after)
{
    view_sinks sinks(c);
    // Begins with text, so a run of random bytes left open by the first file's failure would show
    // at once if it were carried over into this one.
    const std::string second = text(700) + random_bytes(900, 4);
    for (const auto &[name, bytes] :
         {std::pair<std::string, std::string_view>{"first", view_bytes}, {"second", second}}) {
        std::vector<kept_block> blocks = blocks_of(bytes, view_sinks::block_size, sinks.sums);
        const bool fails = name == "first" && failed_after;
        // Drops the blocks past the failure, as if reading had stopped there. The file's known
        // size stays that of all its bytes, which is what a scan would have announced.
        if (fails)
            blocks.resize(*failed_after);
        const file_start file{name, static_cast<std::int64_t>(bytes.size())};
        std::vector<std::unique_ptr<block_batch>> batches;
        // The length is tested first, since a step of 0 would never reach the end. The last batch
        // may be short: 41 blocks in batches of 20 make 20, 20 and 1.
        for (std::size_t first = 0; batch_length != 0 && first < blocks.size();
             first += batch_length) {
            // Made and filled before file_started, as jobs that count ahead would do it, so a
            // batch can rely on nothing that the sinks learn in the file's turn.
            batches.push_back(sinks.all.block_batch_for(file));
            for (std::size_t i = first; i < std::min(first + batch_length, blocks.size()); ++i)
                batches.back()->add(blocks[i].counted);
        }
        EXPECT_TRUE(sinks.all.file_started(file));
        if (batch_length == 0) {
            for (const kept_block &b : blocks)
                EXPECT_TRUE(sinks.all.block_counted(b.counted));
        }
        // Handed on in the order of the file, which is needed for a run or a column cut by the end
        // of one batch to be taken up by the next.
        for (const std::unique_ptr<block_batch> &batch : batches)
            EXPECT_TRUE(sinks.all.batch_counted(*batch));
        if (fails) {
            // Takes the place of both blocks_ended and file_measured; the sinks have to drop what
            // they still hold of this file.
            sinks.all.file_failed(name, EIO);
            continue;
        }
        EXPECT_TRUE(sinks.all.blocks_ended());
        const occurrence_table table = table_of(bytes);
        sinks.all.file_measured({name, file.known_size, table, entropy(&table), byte_sums{}});
    }
    return sinks.transcript();
}

class BlockView : public testing::TestWithParam<view_case> {};

// The batches of every length, wherever they cut a run or a column, give
// what the blocks one at a time give, to the byte; so do they when the
// first file fails within a run of random bytes, which the second file
// does not go on.
TEST_P(BlockView, WritesTheSameFromBatchesAsFromBlocksOneAtATime)
{
    const view_case &c = GetParam();
    // Rounded up, so that the short block at the end counts as one.
    const std::size_t blocks = (view_bytes.size() + view_sinks::block_size - 1) /
                               static_cast<std::size_t>(view_sinks::block_size);
    // 20 blocks are 5120 bytes, which ends inside the first random part: that begins after 4000
    // bytes of zeros and text and is 2500 long.
    for (const std::optional<std::size_t> failed_after :
         {std::optional<std::size_t>{}, std::optional<std::size_t>{20}}) {
        SCOPED_TRACE(failed_after ? "failing" : "whole");
        const std::string one_at_a_time = view_transcript(c, 0, failed_after);
        // Makes sure there is something to compare: two transcripts that are both empty of the
        // first file would be equal and prove nothing.
        EXPECT_NE(one_at_a_time.find(failed_after ? "[fail first: "
                                     : c.chart    ? "first ("
                                                  : "\tfirst\n"),
                  std::string::npos);
        // From a batch for each block, through one batch that holds the whole file, to one with
        // room left over, so every place where a batch can cut the file is tried.
        for (std::size_t length = 1; length <= blocks + 1; ++length)
            EXPECT_EQ(view_transcript(c, length, failed_after), one_at_a_time)
                << length << " blocks a batch";
        if (failed_after) {
            // From the failure on, as if the first file had no block.
            const auto from_failure = [](const std::string &transcript) {
                return transcript.substr(transcript.find("[fail first: "));
            };
            // Records written before the failure can't be taken back, so the two transcripts may
            // differ up to the message. After it they must agree, the second file's records and
            // the picture included.
            EXPECT_EQ(from_failure(one_at_a_time), from_failure(view_transcript(c, 0, 0)));
        }
    }
}

// A batch counts as its own the block records it holds, which grow with
// its blocks, and nothing for the runs' and the columns' tables, which do
// not: the producer keeps the batches that wait within a budget of these.
TEST_P(BlockView, CountsTheRecordsItsBatchesHold)
{
    const view_case &c = GetParam();
    view_sinks sinks(c);
    const file_start file{"first", static_cast<std::int64_t>(view_bytes.size())};
    const std::unique_ptr<block_batch> batch = sinks.all.block_batch_for(file);
    for (const kept_block &b : blocks_of(view_bytes, view_sinks::block_size, sinks.sums))
        batch->add(b.counted);
    // Read before the batch is handed on, since that is when it waits and counts against the
    // budget.
    const std::size_t held = batch->bytes_held();
    EXPECT_TRUE(sinks.all.file_started(file));
    // Taken after file_started, so that only what the batch itself adds to the output is measured.
    const std::size_t before = sinks.output.text.size();
    EXPECT_TRUE(sinks.all.batch_counted(*batch));
    const std::size_t written = sinks.output.text.size() - before;
    EXPECT_EQ(held, c.kind == record_kind::block ? written : 0);
    // Keeps the comparison above from passing as 0 equal to 0: a block case must have written some
    // records.
    EXPECT_TRUE(c.kind != record_kind::block || written != 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, BlockView, testing::ValuesIn(view_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

// A sink that takes a set number of calls.
class counting_sink : public measurement_sink {
public:
    explicit counting_sink(int taken) : taken_(taken) {}
    // Counts refused calls too. With taken_ at 0 the first call already answers false; with 5, the
    // sixth is the first to do so.
    bool file_failed(const std::string &, int) override { return ++calls <= taken_; }
    int calls = 0;

private:
    int taken_;
};

TEST(SinkList, FeedsEverySinkAndTellsWhenOneTookNoMore)
{
    // The refusing sink is added first on purpose: a list that stopped at the first false would
    // leave the other one with no call at all.
    counting_sink refusing(0);
    counting_sink taking(5);
    sink_list sinks;
    sinks.add(refusing);
    sinks.add(taking);
    EXPECT_FALSE(sinks.file_failed("a", ENOENT));
    EXPECT_EQ(refusing.calls, 1);
    EXPECT_EQ(taking.calls, 1);
    sink_list accepting;
    accepting.add(taking);
    // The same sink's second call of the five it takes, now in a list where nothing refuses, so
    // the answer is true.
    EXPECT_TRUE(accepting.file_failed("a", ENOENT));
}

// The records made ahead by the jobs are those written without them: each
// sink of a list is given back its own, one that wrote nothing too.
TEST(SinkList, GivesEachSinkTheRecordsItMadeAhead)
{
    recorded_output ahead_csv, ahead_bounded, direct_csv, direct_bounded;
    record_sink csv({record_format::csv}, {}, record_kind::file, std::nullopt, ahead_csv);
    record_sink bounded({}, {1.0, 8.0, true}, record_kind::file, std::nullopt, ahead_bounded);
    // Writes records of blocks only, so it makes nothing ahead for a file. Placed between the
    // other two, it shows that an empty share does not shift the text that the next sink is given.
    record_sink blocks({}, {}, record_kind::block, std::nullopt, ahead_bounded);
    sink_list ahead;
    ahead.add(csv);
    ahead.add(blocks);
    ahead.add(bounded);
    record_sink plain_csv({record_format::csv}, {}, record_kind::file, std::nullopt, direct_csv);
    record_sink plain_bounded({}, {1.0, 8.0, true}, record_kind::file, std::nullopt,
                              direct_bounded);
    // Against bounds of 1 to 8 these are one file below at 0.92, one within at 3.32, one with no
    // figure and one at 0 bits, so the bounded sink's share is empty for three of the four.
    for (const std::string_view bytes : {"aab", "aabhello world\n", "", "zzzz"}) {
        const occurrence_table table = table_of(bytes);
        const std::string name = "f" + std::string(bytes.substr(0, 2));
        const file_measurement file{name, static_cast<std::int64_t>(bytes.size()), table,
                                    entropy(&table), byte_sums{}};
        std::string text;
        // Gathers the text of all the sinks into one string. It is then passed back with the same
        // measurement, from which each sink has to find its own part.
        ahead.prepare_file(file, &text);
        file_measurement prepared = file;
        prepared.prepared = text;
        EXPECT_TRUE(ahead.file_measured(prepared));
        plain_csv.file_measured(file);
        plain_bounded.file_measured(file);
    }
    EXPECT_EQ(ahead_csv.text, direct_csv.text);
    EXPECT_EQ(ahead_bounded.text, direct_bounded.text);
    // Compares with a fixed text as well, so that the two ways can't agree merely by both writing
    // nothing.
    EXPECT_EQ(direct_bounded.text, "3.32\t58\t15\tfaa\n");
}

} // namespace
