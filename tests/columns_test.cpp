#include "columns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

struct figure_of_block {
    std::int64_t offset;
    std::int64_t length;
    float bits_per_byte;
};

// count columns in a row, each with these figures.
struct column_run {
    int count;
    column_range range;
};

struct binning_case {
    const char *name;
    std::int64_t total_size;
    int columns;
    std::vector<figure_of_block> blocks;
    std::vector<column_run> expected;
};

const column_range no_range{};
constexpr std::int64_t huge_column = (std::int64_t{1} << 46) + 1; // 2^16 of them fit int64

const binning_case binning_cases[] = {
    {"blocks_shared_by_columns",
     400,
     2,
     {{0, 100, 1}, {100, 100, 2}, {200, 100, 3}, {300, 100, 4}},
     {{1, {1, 2}}, {1, {3, 4}}}},
    // Columns of 0.6 bytes: the second and the fourth hold a border.
    {"blocks_spread_over_columns",
     3,
     5,
     {{0, 1, 1}, {1, 1, 5}, {2, 1, 3}},
     {{1, {1, 1}}, {1, {1, 5}}, {1, {5, 5}}, {1, {3, 5}}, {1, {3, 3}}}},
    {"border_on_a_column_border",
     250,
     5,
     {{0, 100, 1}, {100, 100, 2}, {200, 50, 3}},
     {{2, {1, 1}}, {2, {2, 2}}, {1, {3, 3}}}},
    {"block_straddling_a_column_border",
     300,
     3,
     {{0, 150, 6}, {150, 150, 2}},
     {{1, {6, 6}}, {1, {2, 6}}, {1, {2, 2}}}},
    {"empty_file", 0, 3, {}, {{3, no_range}}},
    {"bytes_past_the_size", 100, 4, {{0, 100, 1}, {100, 50, 7}}, {{3, {1, 1}}, {1, {1, 7}}}},
    // Offsets times columns would overflow 64 bits here.
    {"file_of_4_exbibytes",
     huge_column << 16,
     1 << 16,
     {{0, huge_column << 15, 1}, {huge_column << 15, huge_column << 15, 7}},
     {{1 << 15, {1, 1}}, {1 << 15, {7, 7}}}},
};

class ColumnBinner : public testing::TestWithParam<binning_case> {};

TEST_P(ColumnBinner, KeepsTheLowestAndHighestOfTheBlocksOverlapped)
{
    const binning_case &c = GetParam();
    column_binner binner(c.total_size, c.columns);
    occurrence_table unused{};
    for (const figure_of_block &b : c.blocks)
        binner.add({b.offset, b.length, &unused, b.bits_per_byte, nullptr});

    std::vector<column_range> expected;
    for (const column_run &run : c.expected)
        expected.insert(expected.end(), static_cast<std::size_t>(run.count), run.range);
    const std::vector<column_range> &columns = binner.columns();
    ASSERT_EQ(columns.size(), expected.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(columns[i].low, expected[i].low);
        EXPECT_EQ(columns[i].high, expected[i].high);
    }
}

// The blocks cut into stretches of every length, each binned on its own
// and joined in order: the columns are those of the blocks added one by
// one, figure for figure, wherever a stretch ends within a column.
TEST_P(ColumnBinner, JoinsStretchesAsTheirBlocksAddedOneByOne)
{
    const binning_case &c = GetParam();
    occurrence_table unused{};
    const auto block_of = [&](const figure_of_block &b) {
        return block{b.offset, b.length, &unused, b.bits_per_byte, nullptr};
    };
    column_binner one_by_one(c.total_size, c.columns);
    for (const figure_of_block &b : c.blocks)
        one_by_one.add(block_of(b));
    for (std::size_t length = 1; length <= c.blocks.size() + 1; ++length) {
        SCOPED_TRACE(length);
        column_binner joined(c.total_size, c.columns);
        for (std::size_t first = 0; first < c.blocks.size(); first += length) {
            column_stretch stretch(c.total_size, c.columns);
            for (std::size_t i = first; i < std::min(first + length, c.blocks.size()); ++i)
                stretch.add(block_of(c.blocks[i]));
            joined.join(stretch);
        }
        for (std::size_t i = 0; i < one_by_one.columns().size(); ++i) {
            SCOPED_TRACE(i);
            const column_range &expected = one_by_one.columns()[i];
            const column_range &column = joined.columns()[i];
            EXPECT_EQ(column.low, expected.low);
            EXPECT_EQ(column.high, expected.high);
            EXPECT_EQ(column.blocks, expected.blocks);
            EXPECT_EQ(column.mean_units(), expected.mean_units());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ColumnBinner, testing::ValuesIn(binning_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

// One block in a thousand, high among zeros, still shows in its column.
TEST(ColumnBinner, KeepsASpikeAmongManyBlocks)
{
    column_binner binner(1000 * 4096, 10);
    occurrence_table unused{};
    for (std::int64_t i = 0; i < 1000; ++i)
        binner.add({i * 4096, 4096, &unused, i == 537 ? 7.5F : 0.0F, nullptr});
    for (std::size_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(binner.columns()[i].low, 0.0F);
        EXPECT_EQ(binner.columns()[i].high, i == 5 ? 7.5F : 0.0F);
    }
}

// The mean of each column's blocks, in units of 2^-24 bit: a column's
// blocks are those its bytes overlap, each counted once.
TEST(ColumnBinner, KeepsTheMeanOfTheBlocksOverlapped)
{
    column_binner binner(3, 2);
    occurrence_table unused{};
    for (const figure_of_block &b : std::vector<figure_of_block>{{0, 1, 1}, {1, 1, 2}, {2, 1, 6}})
        binner.add({b.offset, b.length, &unused, b.bits_per_byte, nullptr});
    const std::vector<column_range> &columns = binner.columns();
    EXPECT_EQ(columns[0].blocks, 2U);
    EXPECT_EQ(columns[0].mean_units(), 3U << 23);
    EXPECT_EQ(columns[1].blocks, 2U);
    EXPECT_EQ(columns[1].mean_units(), 4U << 24);
    EXPECT_EQ(column_range{}.mean_units(), 0U);
}

// Sums joined carry from the low word into the high one as the units
// added one at a time do.
TEST(FigureSum, JoinsWithTheCarryOfTheLowWord)
{
    constexpr std::uint64_t most = UINT64_MAX;
    figure_sum one_at_a_time;
    figure_sum first;
    figure_sum second;
    for (const std::uint64_t units : {most, most - 1, std::uint64_t{5}})
        one_at_a_time.add(units);
    first.add(most);
    second.add(most - 1);
    second.add(5);
    first.add(second);
    // 2^65 + 2 in all.
    EXPECT_EQ(first.quotient(3), one_at_a_time.quotient(3));
    EXPECT_EQ(first.quotient(3), 0xAAAA'AAAA'AAAA'AAABU);
    EXPECT_EQ(first.quotient(4), 0x8000'0000'0000'0000U);
}

struct units_case {
    const char *name;
    float bits_per_byte;
    std::uint64_t units;
};

const units_case units_cases[] = {
    {"zero", 0.0F, 0},
    {"eight", 8.0F, std::uint64_t{8} << 24},
    {"exact_above_a_half", 0x1.fffffep+2F, 0x7fffff8},
    {"below_a_unit_dropped", 0x1.0000fep-2F, 0x40003f},
    {"below_zero_by_rounding", -0x1p-20F, 0},
    {"above_eight_by_rounding", 0x1.000002p+3F, std::uint64_t{8} << 24},
};

class FigureUnits : public testing::TestWithParam<units_case> {};

TEST_P(FigureUnits, ScaleAFigureExactlyAndDropWhatLiesBelowAUnit)
{
    EXPECT_EQ(figure_units(GetParam().bits_per_byte), GetParam().units);
}

INSTANTIATE_TEST_SUITE_P(Cases, FigureUnits, testing::ValuesIn(units_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

// Past one word: the carry into the high word, and a quotient that takes
// every bit of both.
TEST(FigureSum, DividesASumOfTwoWords)
{
    figure_sum sum;
    constexpr std::uint64_t largest = ~std::uint64_t{0};
    for (int i = 0; i < 3; ++i)
        sum.add(largest);
    EXPECT_EQ(sum.quotient(3), largest);
    EXPECT_EQ(sum.quotient(4), largest - largest / 4 - 1);
    sum.add(3);
    EXPECT_EQ(sum.quotient(4), std::uint64_t{3} << 62);
    figure_sum small;
    small.add(7);
    EXPECT_EQ(small.quotient(2), 3U);
}

} // namespace
