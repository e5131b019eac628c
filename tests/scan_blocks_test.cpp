// End-to-end checks of entropy-scan's block view: each block's and each
// run's figures against entropy's on the same bytes cut out of the file, the
// records in each format, the plot and the chart.
#include "sample_parts.h"
#include "scan_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// "E\tP\t" from entropy's report, which holds "de E bits par octet" and
// "de P %".
std::string figures_from_report(const std::string &report)
{
    const std::string before_entropy = "une entropie de ";
    const std::size_t start = report.find(before_entropy) + before_entropy.size();
    const std::string figure = report.substr(start, report.find(' ', start) - start);
    const std::size_t percent_end = report.rfind(" %");
    const std::size_t percent_start = report.rfind(' ', percent_end - 1) + 1;
    return figure + "\t" + report.substr(percent_start, percent_end - percent_start) + "\t";
}

class ScanBlocks : public Scan {
protected:
    // entropy's figures for the bytes from start up to end, cut into a file
    // of their own.
    std::string figures_of(const std::string &bytes, std::size_t start, std::size_t end) const
    {
        write("cut", bytes.substr(start, end - start));
        const outcome reference = run_reference({"entropy", "cut"});
        EXPECT_EQ(reference.status, 0);
        return figures_from_report(reference.out);
    }
};

// A case's bytes, made by the case itself rather than as the program starts:
// under an emulator, every case starts the program again.
using make_bytes = std::string (*)();

struct block_agreement_case {
    const char *name;
    make_bytes bytes;
    const char *block_size;
    std::size_t block_bytes;
};

const block_agreement_case block_agreement_cases[] = {
    {"size_divides_the_file", [] { return text(3000) + random_bytes(3000, 1) + zeros(3000); },
     "1000", 1000},
    {"size_does_not_divide_the_file", [] { return text(2000) + random_bytes(2000, 2); }, "1K",
     1024},
    {"file_shorter_than_a_block", [] { return text(100); }, "4K", 4096},
    {"one_byte_blocks", [] { return std::string("aab"); }, "1", 1},
    {"megabyte_blocks", [] { return random_bytes(1 << 20, 3) + text(1 << 19); }, "1M",
     std::size_t{1} << 20},
    {"long_suffix", [] { return zeros(5000) + text(5000); }, "4KiB", 4096},
    {"empty_file", [] { return std::string(); }, "4K", 4096},
};

class ScanBlockAgreement : public ScanBlocks,
                           public testing::WithParamInterface<block_agreement_case> {};

TEST_P(ScanBlockAgreement, GivesEachBlockTheFiguresOfEntropy)
{
    const block_agreement_case &c = GetParam();
    const std::string bytes = c.bytes();
    std::string expected;
    for (std::size_t offset = 0; offset < bytes.size(); offset += c.block_bytes) {
        const std::size_t end = std::min(offset + c.block_bytes, bytes.size());
        expected += figures_of(bytes, offset, end) + std::to_string(offset) + "\t" +
                    std::to_string(end - offset) + "\tinput\n";
    }
    write("input", bytes);
    const std::string option = std::string("--blocks=") + c.block_size;
    EXPECT_EQ(run({"entropy-scan", option.c_str(), "input"}), (outcome{expected, "", 0}));
}

INSTANTIATE_TEST_SUITE_P(Cases, ScanBlockAgreement, testing::ValuesIn(block_agreement_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

// "aab" then "hello world\n" in blocks of 3: "aab" gives 0.92, each of the
// four others, three distinct bytes, log2(3) = 1.58496..., and their run
// together that of "hello world\n", 3.02, not the 1.58 that an average of
// the blocks' figures would give.
struct form_case {
    const char *name;
    std::vector<const char *> options;
    std::string out;
};

const form_case form_cases[] = {
    {"blocks_tsv",
     {"--blocks=3"},
     "0.92\t88\t0\t3\tf\n1.58\t80\t3\t3\tf\n1.58\t80\t6\t3\tf\n1.58\t80\t9\t3\tf\n"
     "1.58\t80\t12\t3\tf\n"},
    {"blocks_csv",
     {"--blocks=3", "--format=csv"},
     "entropy,saving,offset,length,path,path_bytes\r\n0.92,88,0,3,f,\r\n1.58,80,3,3,f,\r\n1.58,80,"
     "6,3,f,\r\n"
     "1.58,80,9,3,f,\r\n1.58,80,12,3,f,\r\n"},
    {"blocks_json",
     {"--blocks=6", "--format=json", "--digits=3"},
     "{\"path\":\"f\",\"offset\":0,\"length\":6,\"entropy\":2.252,\"saving\":71}\n"
     "{\"path\":\"f\",\"offset\":6,\"length\":6,\"entropy\":2.252,\"saving\":71}\n"
     "{\"path\":\"f\",\"offset\":12,\"length\":3,\"entropy\":1.585,\"saving\":80}\n"},
    {"blocks_null",
     {"--blocks=9", "-0"},
     std::string("2.73\t65\t0\t9\tf") + '\0' + "2.58\t67\t9\t6\tf" + '\0'},
    // The bounds keep blocks, compared before rounding: 1.58496 is above
    // 1.58.
    {"blocks_within_bounds", {"--blocks=3", "--min=0.5", "--max=1"}, "0.92\t88\t0\t3\tf\n"},
    {"blocks_above_a_rounded_bound", {"--blocks=3", "--min=1", "--max=1.58"}, ""},
    {"regions_tsv", {"--blocks=3", "--regions=1"}, "3.02\t62\t3\t15\tf\n"},
    {"regions_csv",
     {"--regions=1", "--blocks=3", "--format=csv"},
     "entropy,saving,start,end,path,path_bytes\r\n3.02,62,3,15,f,\r\n"},
    {"regions_json",
     {"--regions=1", "--blocks=3", "--format=json"},
     "{\"path\":\"f\",\"start\":3,\"end\":15,\"entropy\":3.02,\"saving\":62}\n"},
    {"regions_from_the_first_block", {"--regions=0.9", "--blocks=3"}, "3.32\t58\t0\t15\tf\n"},
    // With hysteresis the run starts at the first block of 1.5, not at the
    // 0.92 before it, which would keep it going.
    {"regions_with_hysteresis", {"--regions=1.5:0.5", "--blocks=3"}, "3.02\t62\t3\t15\tf\n"},
    // The threshold is met exactly by the unrounded figure of "aab",
    // 0x1.d62adep-1, and not by the next float, 0x1.d62adfp-1, both written
    // as their exact decimals.
    {"regions_at_the_threshold",
     {"--regions=0.918295800685882568359375", "--blocks=3"},
     "3.32\t58\t0\t15\tf\n"},
    {"regions_just_above_the_threshold",
     {"--regions=0.9182958304882049560546875", "--blocks=3"},
     "3.02\t62\t3\t15\tf\n"},
    {"regions_none", {"--regions=1.6", "--blocks=3"}, ""},
    {"regions_within_bounds", {"--regions=1", "--blocks=3", "--max=3"}, ""},
    // Runs of blocks below the threshold, strictly: "aab" is not below its
    // own figure, but is below the next float.
    {"low_regions_tsv", {"--blocks=3", "--low-regions=1"}, "0.92\t88\t0\t3\tf\n"},
    {"low_regions_at_the_threshold",
     {"--low-regions=0.918295800685882568359375", "--blocks=3"},
     ""},
    {"low_regions_just_below_the_threshold",
     {"--low-regions=0.9182958304882049560546875", "--blocks=3"},
     "0.92\t88\t0\t3\tf\n"},
    {"low_regions_level_named",
     {"--blocks=3", "--low-regions=1", "--fields=level,start"},
     "low\t0\tf\n"},
    // Beside --regions, every record says which kind of run it is, in
    // offset order.
    {"both_regions_tsv",
     {"--blocks=3", "--regions=1", "--low-regions=1"},
     "0.92\t88\t0\t3\tlow\tf\n3.02\t62\t3\t15\thigh\tf\n"},
    {"both_regions_csv",
     {"--blocks=3", "--regions=1", "--low-regions=1", "--format=csv"},
     "entropy,saving,start,end,level,path,path_bytes\r\n0.92,88,0,3,low,f,\r\n"
     "3.02,62,3,15,high,f,\r\n"},
    {"both_regions_json",
     {"--blocks=3", "--regions=1", "--low-regions=1", "--format=json"},
     "{\"path\":\"f\",\"start\":0,\"end\":3,\"level\":\"low\",\"entropy\":0.92,\"saving\":88}\n"
     "{\"path\":\"f\",\"start\":3,\"end\":15,\"level\":\"high\",\"entropy\":3.02,\"saving\":"
     "62}\n"},
    {"both_regions_level_beside_the_fields",
     {"--blocks=3", "--regions=1", "--low-regions=1", "--fields=start,entropy"},
     "0\t0.92\tlow\tf\n3\t3.02\thigh\tf\n"},
    {"both_regions_within_bounds",
     {"--blocks=3", "--regions=1", "--low-regions=1", "--max=1"},
     "0.92\t88\t0\t3\tlow\tf\n"},
    {"both_regions_with_hysteresis",
     {"--blocks=3", "--regions=1.5:0.92", "--low-regions=0.92"},
     "0.92\t88\t0\t3\tlow\tf\n3.02\t62\t3\t15\thigh\tf\n"},
    // From an offset that no block size divides, the blocks start there,
    // at the file's own offsets: "abh", "ell", "o w", "orl", "d\n".
    {"both_regions_from_an_offset",
     {"--offset=1", "--blocks=3", "--regions=1", "--low-regions=1"},
     "1.58\t80\t1\t4\thigh\tf\n0.92\t88\t4\t7\tlow\tf\n2.75\t65\t7\t15\thigh\tf\n"},
    {"blocks_from_an_offset",
     {"--offset=3", "--length=10", "--blocks=4"},
     "1.50\t81\t3\t4\tf\n1.50\t81\t7\t4\tf\n1.00\t87\t11\t2\tf\n"},
    // With --plot alone, the records are the files' own.
    {"plot_keeps_file_records", {"--plot=plot.svg"}, "3.32\t58\t15\tf\n"},
};

class ScanBlockForm : public ScanBlocks, public testing::WithParamInterface<form_case> {};

TEST_P(ScanBlockForm, WritesTheRecordsAskedFor)
{
    const form_case &c = GetParam();
    write("f", "aabhello world\n");
    std::vector<const char *> argv{"entropy-scan"};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    argv.push_back("f");
    EXPECT_EQ(run(argv), (outcome{c.out, "", 0}));
}

INSTANTIATE_TEST_SUITE_P(Cases, ScanBlockForm, testing::ValuesIn(form_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

// An empty file has no block, so no record, nor run; the csv header stays.
TEST_F(ScanBlocks, WritesNoRecordForAnEmptyFile)
{
    write("empty", "");
    EXPECT_EQ(run({"entropy-scan", "--blocks=4K", "empty"}), (outcome{"", "", 0}));
    EXPECT_EQ(run({"entropy-scan", "--regions=0", "--format=csv", "empty"}),
              (outcome{"entropy,saving,start,end,path,path_bytes\r\n", "", 0}));
}

// Files of known parts: the runs of high entropy begin and end where the
// random parts do, to the block: a block that holds some of another part
// is below the threshold.
struct part_case {
    const char *name;
    make_bytes bytes;
    std::vector<const char *> options;
    std::vector<std::pair<std::size_t, std::size_t>> runs;
};

const part_case part_cases[] = {
    {"parts_on_block_borders",
     [] {
         return zeros(64 << 10) + random_bytes(128 << 10, 4) + text(64 << 10) +
                random_bytes(32 << 10, 5) + zeros(10000);
     },
     {"--regions=7"},
     {{64 << 10, 192 << 10}, {256 << 10, 288 << 10}}},
    {"parts_within_blocks",
     [] { return zeros(10000) + random_bytes(50000, 6) + zeros(30000); },
     {"--regions=7"},
     {{12288, 57344}}},
    {"random_at_the_end",
     [] { return text(20000) + random_bytes(20000, 7); },
     {"--regions=7.5"},
     {{20480, 40000}}},
    {"large_blocks",
     [] { return zeros(1 << 20) + random_bytes(2 << 20, 8) + text(1 << 20); },
     {"--regions=7", "--blocks=1M"},
     {{1 << 20, 3 << 20}}},
    // The jobs read 4 KiB blocks in stretches of 512 KiB: runs that go on
    // across their ends, by hysteresis too, and text at a stretch's start
    // that keeps a run but starts none.
    {"hysteresis_across_stretches",
     [] {
         return random_bytes(400 << 10, 11) + text(400 << 10) + random_bytes(400 << 10, 12) +
                zeros(60000);
     },
     {"--regions=7.5:3"},
     {{0, 1200 << 10}}},
    {"runs_across_stretches",
     [] {
         return random_bytes(400 << 10, 11) + text(400 << 10) + random_bytes(400 << 10, 12) +
                zeros(60000);
     },
     {"--regions=7.5"},
     {{0, 400 << 10}, {800 << 10, 1200 << 10}}},
    {"text_that_starts_a_stretch_starts_no_run",
     [] { return zeros(508 << 10) + text(8 << 10) + random_bytes(100 << 10, 13) + zeros(10000); },
     {"--regions=7.5:3"},
     {{516 << 10, 616 << 10}}},
    {"runs_after_one_going_on_into_a_stretch",
     [] {
         return random_bytes(520 << 10, 14) + zeros(4 << 10) + random_bytes(12 << 10, 15) +
                zeros(4 << 10) + random_bytes(4 << 10, 16) + zeros(4 << 10);
     },
     {"--regions=7.5"},
     {{0, 520 << 10}, {524 << 10, 536 << 10}, {540 << 10, 544 << 10}}},
};

class ScanRegion : public ScanBlocks, public testing::WithParamInterface<part_case> {};

TEST_P(ScanRegion, EndsWhereThePartsDo)
{
    const part_case &c = GetParam();
    const std::string bytes = c.bytes();
    std::string expected;
    for (const auto &[start, end] : c.runs)
        expected += figures_of(bytes, start, end) + std::to_string(start) + "\t" +
                    std::to_string(end) + "\tparts\n";
    write("parts", bytes);
    std::vector<const char *> argv{"entropy-scan"};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    argv.push_back("parts");
    EXPECT_EQ(run(argv), (outcome{expected, "", 0}));
}

INSTANTIATE_TEST_SUITE_P(Cases, ScanRegion, testing::ValuesIn(part_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

// A file large enough to be cut into parts without the block view, in
// blocks that do not divide those parts, beside small ones.
TEST_F(ScanBlocks, WritesTheSameBlocksForAnyNumberOfJobs)
{
    make_directory("tree");
    for (unsigned i = 0; i < 20; ++i)
        write(("tree/f" + std::to_string(i)).c_str(), random_bytes(1000 + 37 * i, 10 + i));
    write_sparse("tree/large", (std::size_t{21} << 20) + 12345, random_bytes(3 << 20, 9));
    for (const char *view : {"--blocks=1000000", "--regions=7", "--blocks=4K"}) {
        const outcome one = run({"entropy-scan", "-j", "1", view, "-r", "tree"});
        EXPECT_EQ(one.status, 0);
        EXPECT_NE(one.out.find("tree/large"), std::string::npos);
        for (const char *jobs : {"2", "8", "15"})
            EXPECT_EQ(run({"entropy-scan", "-j", jobs, view, "-r", "tree"}), one)
                << view << ", " << jobs << " jobs";
    }
}

// The refusal of a number of bytes names the forms taken.
std::string invalid_count(const std::string &option, const std::string &value)
{
    return "invalid value '" + value + "' for " + option +
           " (a whole number of bytes, or with k, K, KiB, M, MiB, G or GiB for "
           "powers of 1024, kB, KB, MB or GB for powers of 1000)";
}

std::string invalid_size(const std::string &value)
{
    return invalid_count("--blocks", value);
}

struct block_usage_case {
    const char *name;
    const char *option;
    std::string err;
};

const block_usage_case block_usage_cases[] = {
    {"zero_block_size", "--blocks=0", try_help(invalid_size("0"))},
    {"negative_block_size", "--blocks=-4K", try_help(invalid_size("-4K"))},
    {"unknown_suffix", "--blocks=4T", try_help(invalid_size("4T"))},
    {"lower_case_mebibytes", "--blocks=4m", try_help(invalid_size("4m"))},
    {"suffix_alone", "--blocks=K", try_help(invalid_size("K"))},
    {"block_size_too_large", "--blocks=9223372036854775807K",
     try_help(invalid_size("9223372036854775807K"))},
    {"missing_block_size", "--blocks", try_help("option '--blocks' requires an argument")},
    {"threshold_not_a_number", "--regions=high",
     try_help("invalid value 'high' for --regions (a decimal number from 0 to 8)")},
    {"regions_without_low",
     "--regions=7:", try_help("invalid value '7:' for --regions (a decimal number from 0 to 8)")},
    {"regions_without_high", "--regions=:7",
     try_help("invalid value ':7' for --regions (a decimal number from 0 to 8)")},
    {"regions_low_above_high", "--regions=7:7.5",
     try_help("--regions '7:7.5' goes on above where it starts")},
    {"infinite_threshold", "--regions=inf",
     try_help("invalid value 'inf' for --regions (a decimal number from 0 to 8)")},
    {"threshold_above_eight", "--regions=8.5",
     try_help("invalid value '8.5' for --regions (a decimal number from 0 to 8)")},
    {"plot_without_a_name", "--plot=", try_help("option '--plot' needs a file name")},
    {"negative_offset", "--offset=-1", try_help(invalid_count("--offset", "-1"))},
    {"hexadecimal_offset", "--offset=0x100", try_help(invalid_count("--offset", "0x100"))},
    {"offset_with_a_space", "--offset= 1", try_help(invalid_count("--offset", " 1"))},
    {"offset_too_large", "--offset=8589934592G",
     try_help(invalid_count("--offset", "8589934592G"))},
    {"empty_offset", "--offset=", try_help(invalid_count("--offset", ""))},
    {"missing_offset", "--offset", try_help("option '--offset' requires an argument")},
    {"length_not_a_number", "--length=all", try_help(invalid_count("--length", "all"))},
    {"length_unknown_suffix", "--length=4kb", try_help(invalid_count("--length", "4kb"))},
    {"missing_length", "--length", try_help("option '--length' requires an argument")},
    {"low_threshold_not_a_number", "--low-regions=low",
     try_help("invalid value 'low' for --low-regions (a decimal number from 0 to 8)")},
    {"low_threshold_with_hysteresis", "--low-regions=2:1",
     try_help("invalid value '2:1' for --low-regions (a decimal number from 0 to 8)")},
    {"low_threshold_above_eight", "--low-regions=8.01",
     try_help("invalid value '8.01' for --low-regions (a decimal number from 0 to 8)")},
    {"missing_low_threshold", "--low-regions",
     try_help("option '--low-regions' requires an argument")},
    {"ascii_without_chart", "--ascii", try_help("--ascii draws the --chart only")},
};

class ScanBlockUsage : public ScanBlocks, public testing::WithParamInterface<block_usage_case> {};

TEST_P(ScanBlockUsage, ExplainsAndExitsTwo)
{
    write("aab", "aab");
    EXPECT_EQ(run({"entropy-scan", "aab", GetParam().option}), (outcome{"", GetParam().err, 2}));
}

INSTANTIATE_TEST_SUITE_P(Cases, ScanBlockUsage, testing::ValuesIn(block_usage_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

// What only records take is refused beside the chart, not dropped: the
// first of them given is named. Nothing is read, no csv header written.
struct chart_refusal_case {
    const char *name;
    std::vector<const char *> options;
    std::string err;
};

const chart_refusal_case chart_refusal_cases[] = {
    {"chart_with_format",
     {"--format=csv"},
     try_help("--format does not apply to --chart, which writes no records")},
    {"chart_with_null", {"-0"}, try_help("-0 does not apply to --chart, which writes no records")},
    {"chart_with_min",
     {"--min=7"},
     try_help("--min does not apply to --chart, which writes no records")},
    {"chart_with_max",
     {"--max=7"},
     try_help("--max does not apply to --chart, which writes no records")},
    {"chart_with_digits",
     {"--digits=3"},
     try_help("--digits does not apply to --chart, which writes no records")},
    {"chart_with_low_regions",
     {"--low-regions=3"},
     try_help("--low-regions does not apply to --chart, which writes no records")},
    {"chart_with_format_and_min",
     {"--min=7", "--format=json"},
     try_help("--min does not apply to --chart, which writes no records")},
};

class ScanChartRefusal : public ScanBlocks,
                         public testing::WithParamInterface<chart_refusal_case> {};

TEST_P(ScanChartRefusal, NamesBothAndExitsTwo)
{
    write("aab", "aab");
    std::vector<const char *> argv{"entropy-scan", "--chart"};
    argv.insert(argv.end(), GetParam().options.begin(), GetParam().options.end());
    argv.push_back("aab");
    EXPECT_EQ(run(argv), (outcome{"", GetParam().err, 2}));
}

INSTANTIATE_TEST_SUITE_P(Cases, ScanChartRefusal, testing::ValuesIn(chart_refusal_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

TEST_F(ScanBlocks, HelpListsTheBlockView)
{
    const outcome help = run({"entropy-scan", "--help"});
    for (const char *option : {"--blocks=SIZE", "--regions=H", "--low-regions=H", "--offset=N",
                               "--length=N", "--plot=FILE", "--chart", "--ascii"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

// ctest runs these checks with COLUMNS at 40: standard output, a file, has
// no width of its own. Zeros then random bytes, 2 KiB a column: each 4 KiB
// block fills two.
TEST_F(ScanBlocks, ChartsEachFileAtTheWidthOfColumns)
{
    ASSERT_STREQ(std::getenv("COLUMNS"), "40") << "run through ctest, which sets COLUMNS";
    write("steps", zeros(40 << 10) + random_bytes(40 << 10, 11));
    write("text", text(4000));
    EXPECT_EQ(run({"entropy-scan", "--chart", "steps", "text", "--regions=7"}),
              (outcome{"steps (80.0 KiB)\n" + repeat("\u2581", 20) + repeat("\u2588", 20) +
                           "\ntext (3.9 KiB)\n" + repeat("\u2585", 40) + "\n",
                       "", 0}));
    EXPECT_EQ(run({"entropy-scan", "--chart", "--ascii", "steps"}),
              (outcome{"steps (80.0 KiB)\n" + repeat(".", 20) + repeat("@", 20) + "\n", "", 0}));
}

// A plot that cannot be written is refused before any file is read, not
// after the whole scan: no record comes out.
TEST_F(ScanBlocks, RefusesAPlotThatCannotBeWrittenBeforeReading)
{
    write("aab", "aab");
    make_directory("folder");
    EXPECT_EQ(
        run({"entropy-scan", "--plot=missing/plot.svg", "aab"}),
        (outcome{"", try_help(std::string("missing/plot.svg: ") + std::strerror(ENOENT)), 2}));
    EXPECT_EQ(
        run({"entropy-scan", "--plot=folder", "--chart", "aab"}),
        (outcome{"", try_help(std::string("folder: ") + std::strerror(directory_open_error)), 2}));
}

// The plot goes to its file, which it replaces; the records to standard
// output as without it.
TEST_F(ScanBlocks, WritesThePlotToItsFile)
{
    write("zeros & 'random'", zeros(8192) + random_bytes(8192, 12));
    write("plot.svg", std::string(2 << 20, 'x'));
    const outcome result =
        run({"entropy-scan", "--plot=plot.svg", "--regions=7", "zeros & 'random'"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_NE(result.out.find("\t8192\t16384\tzeros & 'random'\n"), std::string::npos);
    const std::string plot = read_file(dir_ / "plot.svg");
    EXPECT_EQ(plot.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u);
    EXPECT_NE(plot.find(">zeros &amp; &apos;random&apos; (16.0 KiB), "), std::string::npos);
    EXPECT_NE(plot.find("threshold 7"), std::string::npos);
    EXPECT_EQ(plot.find("<script"), std::string::npos);
    EXPECT_EQ(plot.find("href"), std::string::npos);
    EXPECT_EQ(plot.substr(plot.size() - 7), "</svg>\n");
}

// The levels of --regions that the plot draws: where a run starts and,
// with H:L, where it goes on; the runs of random blocks have none.
TEST_F(ScanBlocks, DrawsTheLevelsOfTheRunsInThePlot)
{
    write("f", zeros(4096) + random_bytes(4096, 3));
    struct levels_case {
        const char *regions;
        std::vector<std::string> drawn;
    };
    const levels_case cases[] = {
        {"--regions=7.5:6", {">threshold 7.5</text>", ">goes on at 6</text>"}},
        {"--regions=7", {">threshold 7</text>"}},
        {"--regions=random", {}},
    };
    for (const levels_case &c : cases) {
        SCOPED_TRACE(c.regions);
        EXPECT_EQ(run({"entropy-scan", "--plot=plot.svg", c.regions, "f"}).status, 0);
        const std::string plot = read_file(dir_ / "plot.svg");
        for (const std::string &label : c.drawn)
            EXPECT_NE(plot.find(label), std::string::npos) << label;
        EXPECT_EQ(plot.find("stroke-dasharray=\"2 3\"") != std::string::npos, c.drawn.size() == 2);
        EXPECT_EQ(plot.find("threshold") != std::string::npos, !c.drawn.empty());
    }
}

} // namespace
