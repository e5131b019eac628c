// End-to-end checks of --offset and --length: the records of a range of a
// file are those of a file holding just its bytes, every statistic
// included, at the file's own offsets, with one job or many and in parts;
// and the refusals of the runs of --low-regions that would overlap those of
// --regions.
#include "sample_parts.h"
#include "scan_fixture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Every figure that the bytes' order or counts give.
constexpr char statistics[] = "entropy,saving,chi2,p,mean,serial,pi,pi_error,distinct,counts";

// The records of the bytes cut into a file of their own, named as the
// file, their first columns (offsets) moved by start.
std::string moved(const std::string &records, std::size_t offset_columns, std::int64_t start,
                  const std::string &cut, const std::string &name)
{
    std::string result;
    std::size_t line_start = 0;
    while (line_start < records.size()) {
        const std::size_t line_end = records.find('\n', line_start);
        std::string line = records.substr(line_start, line_end - line_start);
        std::string rebuilt;
        std::size_t at = 0;
        for (std::size_t column = 0; column < offset_columns; ++column) {
            const std::size_t tab = line.find('\t', at);
            rebuilt += std::to_string(std::stoll(line.substr(at, tab - at)) + start) + '\t';
            at = tab + 1;
        }
        rebuilt += line.substr(at);
        EXPECT_EQ(rebuilt.substr(rebuilt.size() - cut.size()), cut);
        result += rebuilt.substr(0, rebuilt.size() - cut.size()) + name + '\n';
        line_start = line_end + 1;
    }
    return result;
}

// How the records are asked for, and how many of their first columns are
// offsets.
struct view {
    std::vector<std::string> options;
    std::size_t offset_columns;
};

std::vector<view> views()
{
    const std::string fields = statistics;
    return {
        {{"--fields=size," + fields}, 0},
        {{"--blocks=1000", "--fields=offset,length," + fields}, 1},
        {{"--regions=7:6", "--blocks=512", "--fields=start,end," + fields}, 2},
        {{"--regions=7", "--low-regions=5", "--blocks=300", "--fields=start,end,level," + fields},
         2},
    };
}

class ScanRange : public Scan {
protected:
    outcome scan(const std::vector<std::string> &words) const
    {
        std::vector<const char *> argv{"entropy-scan"};
        for (const std::string &word : words)
            argv.push_back(word.c_str());
        return run(argv);
    }

    // The file's records with the range options, for each view and with 1
    // and 8 jobs, against those of the cut without them.
    void expect_as_cut(const char *name, const std::vector<std::string> &range, std::int64_t start,
                       const std::vector<view> &checked) const
    {
        for (const view &shown : checked) {
            std::vector<std::string> plain = shown.options;
            plain.push_back("cut");
            const outcome cut = scan(plain);
            ASSERT_EQ(cut.status, 0) << cut.err;
            const outcome expected{moved(cut.out, shown.offset_columns, start, "cut", name), "", 0};
            for (const char *jobs : {"1", "8"}) {
                std::vector<std::string> ranged{"-j", jobs};
                ranged.insert(ranged.end(), range.begin(), range.end());
                ranged.insert(ranged.end(), shown.options.begin(), shown.options.end());
                ranged.push_back(name);
                EXPECT_EQ(scan(ranged), expected)
                    << shown.options.front() << ", " << jobs << " jobs";
            }
        }
    }
};

// 10,000 bytes: text, random, zeros, so that runs of both kinds begin and
// end inside the range, and blocks do not divide it.
const std::string sample = text(3000) + random_bytes(5000, 21) + zeros(2000);

struct range_case {
    const char *name;
    std::vector<std::string> options;
    std::size_t start; // of the bytes measured
    std::size_t end;
};

const range_case range_cases[] = {
    {"offset_within_a_block", {"--offset=1234"}, 1234, 10000},
    {"offset_and_length", {"--offset=1237", "--length=5000"}, 1237, 6237},
    {"binary_offset_decimal_length", {"--offset=1K", "--length=4kB"}, 1024, 5024},
    {"length_alone", {"--length=4001"}, 0, 4001},
    {"length_past_the_end", {"--offset=9001", "--length=1M"}, 9001, 10000},
    {"offset_at_the_end", {"--offset=10000"}, 10000, 10000},
    {"offset_past_the_end", {"--offset=1G", "--length=10"}, 10000, 10000},
    {"length_zero", {"--offset=100", "--length=0"}, 100, 100},
    {"last_given_counts", {"--offset=5", "--length=3", "--offset=7", "--length=4000"}, 7, 4007},
};

class ScanRangeCase : public ScanRange, public testing::WithParamInterface<range_case> {};

TEST_P(ScanRangeCase, MeasuresAsAFileOfThoseBytes)
{
    const range_case &c = GetParam();
    write("sample", sample);
    write("cut", sample.substr(c.start, c.end - c.start));
    expect_as_cut("sample", c.options, static_cast<std::int64_t>(c.start), views());
}

INSTANTIATE_TEST_SUITE_P(Cases, ScanRangeCase, testing::ValuesIn(range_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

// The measured bytes of an empty file are none, whatever the range.
TEST_F(ScanRange, MeasuresNothingOfAnEmptyFile)
{
    write("empty", "");
    EXPECT_EQ(scan({"--offset=1", "--length=1", "--total", "empty"}),
              (outcome{"\t\t0\tempty\n\t\t0\t\n", "", 0}));
}

// A range of more than 16 MiB is read in parts of 4 MiB by the jobs, from
// an offset that is a multiple of neither 6 nor the blocks: parts that
// start within a group of pi, to the file's end or short of it.
TEST_F(ScanRange, MeasuresARangeReadInParts)
{
    const std::size_t leading_zeros = (std::size_t{21} << 20) + 12345;
    const std::string tail = random_bytes(3 << 20, 22);
    write_sparse("large", leading_zeros, tail);
    const std::size_t start = (std::size_t{5} << 20) + 3;
    const std::vector<view> checked{{{"--fields=size,entropy,chi2,mean,serial,pi,distinct"}, 0}};
    const std::size_t end = start + (std::size_t{17} << 20);
    write_sparse("cut", leading_zeros - start, tail.substr(0, end - leading_zeros));
    expect_as_cut("large", {"--offset=5242883", "--length=17M"}, static_cast<std::int64_t>(start),
                  checked);
    write_sparse("cut", leading_zeros - start, tail);
    expect_as_cut("large", {"--offset=5242883"}, static_cast<std::int64_t>(start), checked);
}

// ctest runs these checks with COLUMNS at 40: the chart spans the bytes
// measured, 1 KiB a column, from the first.
TEST_F(ScanRange, ChartsTheBytesMeasured)
{
    ASSERT_STREQ(std::getenv("COLUMNS"), "40") << "run through ctest, which sets COLUMNS";
    write("steps", zeros(40 << 10) + random_bytes(40 << 10, 11));
    std::string line;
    for (int column = 0; column < 40; ++column)
        line += column < 20 ? "\u2581" : "\u2588";
    EXPECT_EQ(scan({"--chart", "--offset=20K", "--length=40K", "steps"}),
              (outcome{"steps (40.0 KiB)\n" + line + "\n", "", 0}));
}

// No block may lie in runs of both kinds; at the bound it lies in neither.
struct overlap_case {
    const char *name;
    std::vector<std::string> options;
    outcome result;
};

const overlap_case overlap_cases[] = {
    {"low_above_high",
     {"--regions=7", "--low-regions=7.5"},
     {"", try_help("--low-regions '7.5' overlaps the runs of --regions '7'"), 2}},
    {"low_above_where_high_goes_on",
     {"--low-regions=6", "--regions=7:5"},
     {"", try_help("--low-regions '6' overlaps the runs of --regions '7:5'"), 2}},
    {"beside_random_runs",
     {"--regions=random", "--low-regions=1"},
     {"", try_help("--low-regions '1' overlaps the runs of --regions 'random'"), 2}},
    {"at_where_high_goes_on", {"--regions=7:5", "--low-regions=5"}, {"", "", 0}},
    {"the_last_regions_counts",
     {"--regions=random", "--regions=7", "--low-regions=7"},
     {"", "", 0}},
};

class ScanRunOverlap : public ScanRange, public testing::WithParamInterface<overlap_case> {};

TEST_P(ScanRunOverlap, RefusesRunsOfBothKindsThatCouldShareABlock)
{
    write("empty", "");
    std::vector<std::string> words = GetParam().options;
    words.push_back("empty");
    EXPECT_EQ(scan(words), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScanRunOverlap, testing::ValuesIn(overlap_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

} // namespace
