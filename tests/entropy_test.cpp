#include "byte_strings.h"
#include "entropy.h"
#include "test_streams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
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

// Among eight other tables, two runs of four and one left over, the case's
// table at each place: each figure is still the one entropy gives alone.
TEST_P(EntropyOfTable, IsTheSameAtEveryPlaceAmongOthers)
{
    const table_case &c = GetParam();
    occurrence_table table{};
    std::copy(c.counts.begin(), c.counts.end(), table.begin());
    constexpr std::size_t count = 9;
    for (std::size_t place = 0; place < count; ++place) {
        std::vector<occurrence_table> tables(count);
        for (std::size_t other = 0; other < count; ++other)
            for (std::size_t value = 0; value < 256; value += other + 1)
                tables[other][value] = static_cast<std::int64_t>(value * other + 1);
        tables[place] = table;
        std::vector<entropy_result> results(count);
        entropy_of_each(tables.data(), count, results.data());
        for (std::size_t each = 0; each < count; ++each) {
            const entropy_result alone = entropy(&tables[each]);
            EXPECT_EQ(results[each].size, alone.size) << place << ", " << each;
            EXPECT_EQ(std::bit_cast<std::uint32_t>(results[each].bits_per_byte),
                      std::bit_cast<std::uint32_t>(alone.bits_per_byte))
                << place << ", " << each;
        }
        EXPECT_EQ(std::bit_cast<std::uint32_t>(results[place].bits_per_byte),
                  std::bit_cast<std::uint32_t>(c.bits_per_byte))
            << std::hexfloat << results[place].bits_per_byte << " at " << place;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, EntropyOfTable, testing::ValuesIn(table_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

// xorshift64: the same bytes on every run and every system.
std::string random_bytes(std::size_t length)
{
    std::string bytes;
    std::uint64_t state = 0x9e3779b97f4a7c15;
    while (bytes.size() < length) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        bytes.push_back(static_cast<char>(state >> 56));
    }
    return bytes;
}

// Mostly one value, among a few others: runs where one counter is hit again
// and again.
std::string skewed_bytes(std::size_t length)
{
    std::string bytes = random_bytes(length);
    for (char &byte : bytes) {
        const auto drawn = static_cast<unsigned char>(byte);
        byte = drawn < 192 ? 'e' : static_cast<char>('a' + drawn % 4);
    }
    return bytes;
}

occurrence_table counted(const std::string &bytes)
{
    occurrence_table table;
    count(bytes, &table);
    return table;
}

// The tables of blocks as a block view makes them, of random, skewed and
// empty bytes and of one value, of every length up to 4 KiB and past it:
// each figure is the one entropy gives the block alone, NaN for nothing.
TEST(EntropyOfEach, GivesEachBlockWhatEntropyGivesIt)
{
    const std::string random = random_bytes(1 << 16);
    const std::string skewed = skewed_bytes(1 << 16);
    std::vector<occurrence_table> tables;
    for (const std::size_t length :
         std::initializer_list<std::size_t>{0, 1, 2, 3, 255, 256, 1000, 4095, 4096, 4097, 20000})
        for (const std::string *bytes : {&random, &skewed}) {
            tables.push_back(counted(bytes->substr(0, length)));
            tables.push_back(counted(bytes->substr(length, length)));
        }
    tables.push_back(counted(std::string(5000, 'x')));
    std::vector<entropy_result> results(tables.size());
    entropy_of_each(tables.data(), tables.size(), results.data());
    for (std::size_t each = 0; each < tables.size(); ++each) {
        const entropy_result alone = entropy(&tables[each]);
        EXPECT_EQ(results[each].size, alone.size) << each;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(results[each].bits_per_byte),
                  std::bit_cast<std::uint32_t>(alone.bits_per_byte))
            << each << ": " << std::hexfloat << results[each].bits_per_byte;
    }
}

occurrence_table added(const std::string &bytes, std::size_t first, std::size_t length)
{
    occurrence_table table{};
    add_occurrences(reinterpret_cast<const unsigned char *>(bytes.data()) + first, length, &table);
    return table;
}

occurrence_table sum(const occurrence_table &a, const occurrence_table &b)
{
    occurrence_table total;
    for (std::size_t value = 0; value < total.size(); ++value)
        total[value] = a[value] + b[value];
    return total;
}

// Several rounds of the unrolled loop, with every tail after each.
constexpr std::size_t longest_block = 96;
constexpr std::size_t alignments = 16;

struct block_case {
    const char *name;
    std::string bytes; // longest_block of them
};

const block_case block_cases[] = {
    {"random", random_bytes(longest_block)},
    {"skewed", skewed_bytes(longest_block)},
};

class AddOccurrencesOfBytes : public testing::TestWithParam<block_case> {};

// The bytes are copied to each start in a buffer filled with another value,
// so that a byte read before or after the block shows in the table.
TEST_P(AddOccurrencesOfBytes, CountsAsCountOccurrencesAtEveryLengthAndAlignment)
{
    const std::string &bytes = GetParam().bytes;
    for (std::size_t length = 0; length <= longest_block; ++length) {
        const occurrence_table expected = counted(bytes.substr(0, length));
        for (std::size_t alignment = 0; alignment < alignments; ++alignment) {
            alignas(alignments) std::array<unsigned char, alignments + longest_block + 1> buffer;
            buffer.fill(0x7f);
            std::copy_n(bytes.begin(), length, buffer.begin() + alignment);
            occurrence_table table{};
            add_occurrences(buffer.data() + alignment, length, &table);
            EXPECT_EQ(table, expected) << "length " << length << ", alignment " << alignment;
        }
    }
}

// In one table or in two summed, as jobs that share a file would count it.
TEST_P(AddOccurrencesOfBytes, CountsAWholeCutAnywhere)
{
    const std::string &bytes = GetParam().bytes;
    const occurrence_table whole = counted(bytes);
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        const occurrence_table first = added(bytes, 0, cut);
        const occurrence_table second = added(bytes, cut, bytes.size() - cut);
        EXPECT_EQ(sum(first, second), whole) << "cut at " << cut;
        occurrence_table table = first;
        add_occurrences(reinterpret_cast<const unsigned char *>(bytes.data()) + cut,
                        bytes.size() - cut, &table);
        EXPECT_EQ(table, whole) << "cut at " << cut;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AddOccurrencesOfBytes, testing::ValuesIn(block_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

TEST(AddOccurrences, AddsToWhatTheTableHeld)
{
    occurrence_table table{};
    table['a'] = 5;
    table['b'] = (std::int64_t{1} << 32) - 1; // carried past 32 bits
    table[0xff] = std::int64_t{1} << 40;
    const unsigned char bytes[] = {'a', 'b', 0xff, 'b', 0};
    add_occurrences(bytes, sizeof bytes, &table);

    occurrence_table expected{};
    expected['a'] = 6;
    expected['b'] = (std::int64_t{1} << 32) + 1;
    expected[0xff] = (std::int64_t{1} << 40) + 1;
    expected[0] = 1;
    EXPECT_EQ(table, expected);
}

struct add_table_case {
    const char *name;
    occurrence_table from;
    occurrence_table into;
    occurrence_table expected;
};

// A table with the given counters, the others 0.
occurrence_table table_of(std::initializer_list<std::pair<std::size_t, std::int64_t>> counters)
{
    occurrence_table table{};
    for (const auto &[value, count] : counters)
        table[value] = count;
    return table;
}

constexpr std::int64_t past_32_bits = std::int64_t{1} << 40;

const add_table_case add_table_cases[] = {
    {"nothing_to_nothing", {}, {}, {}},
    {"nothing_to_counts", {}, table_of({{0, 3}, {255, 4}}), table_of({{0, 3}, {255, 4}})},
    {"counts_to_nothing", table_of({{0, 3}, {255, 4}}), {}, table_of({{0, 3}, {255, 4}})},
    // The first and last values, and one that only one side holds.
    {"each_counter_to_its_own", table_of({{0, 1}, {'a', 2}, {255, 5}}),
     table_of({{0, 10}, {'b', 7}, {255, 20}}), table_of({{0, 11}, {'a', 2}, {'b', 7}, {255, 25}})},
    // Counters of files past 4 GiB carry past 32 bits on both sides.
    {"past_32_bits", table_of({{'x', past_32_bits}, {'y', (std::int64_t{1} << 32) - 1}}),
     table_of({{'x', past_32_bits + 1}, {'y', 1}}),
     table_of({{'x', 2 * past_32_bits + 1}, {'y', std::int64_t{1} << 32}})},
};

class AddTable : public testing::TestWithParam<add_table_case> {};

TEST_P(AddTable, AddsEachCounterToItsOwn)
{
    const add_table_case &c = GetParam();
    occurrence_table into = c.into;
    add_table(c.from, &into);
    EXPECT_EQ(into, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, AddTable, testing::ValuesIn(add_table_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

// A table added to itself, as a file's two halves of the same bytes.
TEST(AddTable, DoublesATableAddedToItself)
{
    occurrence_table table = table_of({{0, 1}, {'a', past_32_bits}, {255, 3}});
    add_table(table, &table);
    EXPECT_EQ(table, table_of({{0, 2}, {'a', 2 * past_32_bits}, {255, 6}}));
}

struct chunk_case {
    const char *name;
    std::size_t length;
};

// The 32-bit counters are flushed into the table after every chunk; a
// count past 2^32 bytes is too slow to test, but rests on the same flush.
const chunk_case chunk_cases[] = {
    {"one_byte_short_of_a_chunk", add_occurrences_chunk - 1},
    {"one_chunk", add_occurrences_chunk},
    {"one_byte_past_a_chunk", add_occurrences_chunk + 1},
    {"three_chunks_and_a_tail", 3 * add_occurrences_chunk + 5},
};

class AddOccurrencesInChunks : public testing::TestWithParam<chunk_case> {};

TEST_P(AddOccurrencesInChunks, CountsAsCountOccurrences)
{
    const std::string bytes = random_bytes(GetParam().length);
    EXPECT_EQ(added(bytes, 0, bytes.size()), counted(bytes));
}

// One value again and again, as in a file of zeros, is the most any counter
// takes: a chunk's count of it must be held whole, not wrapped.
TEST_P(AddOccurrencesInChunks, CountsOneValueExactly)
{
    const std::string bytes(GetParam().length, '\0');
    occurrence_table expected{};
    expected[0] = static_cast<std::int64_t>(bytes.size());
    EXPECT_EQ(added(bytes, 0, bytes.size()), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, AddOccurrencesInChunks, testing::ValuesIn(chunk_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

} // namespace
