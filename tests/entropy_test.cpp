#include "byte_strings.h"
#include "entropy.h"
#include "test_streams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Counts bytes through a real stdio stream, as the tool does.
void count(std::string bytes, occurrence_table *table)
{
    table->fill(-7); // whatever the table held must not survive
    std::FILE *stream = open_byte_stream(bytes);
    ASSERT_NE(stream, nullptr);
    count_occurrences(stream, table);
    EXPECT_EQ(std::ferror(stream), 0);
    std::fclose(stream);
}

struct entropy_case {
    const char *name;
    std::string bytes;
    float bits_per_byte;
};

// The exact results: the rounding of every step shows in the last bits.
const entropy_case entropy_cases[] = {
    {"all_256_values_once", repeated(0, 256, 1), 0x1p+3F},
    {"sixteen_values_three_times", repeated(0, 16, 3), 0x1p+2F},
    {"sixteen_values_five_times", repeated(0, 16, 5), 0x1.000002p+2F},
    {"two_values_three_times", repeated('a', 2, 3), 0x1p+0F},
    {"two_values_five_times", repeated('a', 2, 5), 0x1.000002p+0F},
    {"one_value_10_times", repeated('x', 1, 10), 0x1.2f346ep-24F},
    {"one_value_4095_times", repeated('x', 1, 4095), -0x1.8005c6p-22F},
    {"one_value_100000_times", repeated('x', 1, 100000), 0x1.7b018ap-22F},
    {"one_value_4096_times", repeated('x', 1, 4096), 0x0p+0F},
    {"three_values_once", repeated('a', 3, 1), 0x1.95c01ap+0F},
    {"high_bytes_once", repeated(0x80, 128, 1), 0x1.cp+2F},
    {"powers_of_two_shares", runs({8, 2, 2, 2, 1, 1}), 0x1.1p+1F},
    // Each of these comes out otherwise when one step is done in another
    // precision: the sum in double, the quotient in double, the difference in
    // single (which gives 0 here).
    {"sum_in_single_precision", runs({19, 2, 16}), 0x1.3e8a84p+0F},
    {"quotient_in_single_precision", repeated('x', 1, 72936), -0x1.26de72p-20F},
    {"difference_in_double_precision", repeated('x', 1, 19), -0x1.46fd98p-23F},
};

class EntropyOfStream : public testing::TestWithParam<entropy_case> {};

TEST_P(EntropyOfStream, GivesExactSizeAndBits)
{
    const entropy_case &c = GetParam();
    occurrence_table table;
    count(c.bytes, &table);
    const entropy_result result = entropy(&table);
    EXPECT_EQ(result.size, static_cast<std::int64_t>(c.bytes.size()));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(result.bits_per_byte),
              std::bit_cast<std::uint32_t>(c.bits_per_byte))
        << std::hexfloat << result.bits_per_byte << " != " << c.bits_per_byte;
}

INSTANTIATE_TEST_SUITE_P(Cases, EntropyOfStream, testing::ValuesIn(entropy_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

TEST(CountOccurrences, KeepsOnlyTheBytesRead)
{
    occurrence_table table;
    count(std::string("\xff\0\xff", 3), &table);
    occurrence_table expected{};
    expected[0x00] = 1;
    expected[0xff] = 2;
    EXPECT_EQ(table, expected);
}

// The stream is locked for the count alone: another thread takes it after.
TEST(CountOccurrences, ReleasesTheStreamsLock)
{
    std::string bytes = "abc";
    std::FILE *stream = open_byte_stream(bytes);
    ASSERT_NE(stream, nullptr);
    occurrence_table table;
    count_occurrences(stream, &table);
    EXPECT_TRUE(another_thread_can_lock(stream));
    std::fclose(stream);
}

TEST(CountOccurrences, StopsAtAReadErrorWithTheBytesReadSoFar)
{
    std::FILE *stream = open_stream_failing_after_abc();
    ASSERT_NE(stream, nullptr);
    occurrence_table table;
    errno = 0;
    count_occurrences(stream, &table);
    EXPECT_NE(std::ferror(stream), 0);
    EXPECT_EQ(errno, failed_read_error);
    std::fclose(stream);

    occurrence_table expected{};
    expected['a'] = expected['b'] = expected['c'] = 1;
    EXPECT_EQ(table, expected);
}

TEST(Entropy, OfNothingIsPositiveNaN)
{
    const occurrence_table table{};
    const entropy_result result = entropy(&table);
    EXPECT_EQ(result.size, 0);
    EXPECT_TRUE(std::isnan(result.bits_per_byte));
    EXPECT_FALSE(std::signbit(result.bits_per_byte)); // prints as "nan", not "-nan"
}

struct table_case {
    const char *name;
    std::vector<std::int64_t> counts; // for byte values 0, 1, ...
    std::int64_t size;
    float bits_per_byte;
};

const table_case table_cases[] = {
    {"counts_past_32_bits",
     {(std::int64_t{1} << 31) + 1, std::int64_t{1} << 32},
     6442450945,
     0x1.d62af4p-1F},
    // The last term lands next to a rounding boundary of the single-precision
    // sum: a product rounded before the add gives -0x1.2aa0d4p-19.
    {"fused_multiply_add", {6, 6, 40, 1100859731086}, 1100859731138, 0x1.aabe56p-20F},
    // Past 2^24 single precision cannot hold every total: the quotient takes
    // the total rounded to single. Taken unrounded, these give 0x1.0b8aa4p-19
    // (a saving of 99 %, not 100 %), 0x1.a39fa4p-20 (0.00 and 99 %, not -0.00
    // and 100 %) and 0x1.ffff62p-4 (0.12, not 0.13).
    {"total_rounded_to_single", {16777216, 1}, 16777217, 0x1.715476p-24F},
    {"total_rounded_to_single_sets_the_sign", {16781204, 1}, 16781205, -0x1.718172p-22F},
    {"total_rounded_to_single_sets_a_decimal", {16495728, 287471}, 16783199, 0x1.0000bp-3F},
};

class EntropyOfTable : public testing::TestWithParam<table_case> {};

TEST_P(EntropyOfTable, GivesExactSizeAndBits)
{
    const table_case &c = GetParam();
    occurrence_table table{};
    std::copy(c.counts.begin(), c.counts.end(), table.begin());
    const entropy_result result = entropy(&table);
    EXPECT_EQ(result.size, c.size);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(result.bits_per_byte),
              std::bit_cast<std::uint32_t>(c.bits_per_byte))
        << std::hexfloat << result.bits_per_byte << " != " << c.bits_per_byte;
}

INSTANTIATE_TEST_SUITE_P(Cases, EntropyOfTable, testing::ValuesIn(table_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

} // namespace
