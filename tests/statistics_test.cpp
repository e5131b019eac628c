// The figures beside the entropy on tables worked out by hand, and the
// sums of stretches read apart joined into those of the whole.
#include "byte_sums.h"
#include "fields.h"
#include "records.h"
#include "statistics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<unsigned char>;

constexpr unsigned every_sum = serial_sums | pi_sums;

occurrence_table table_of_bytes(const bytes &data)
{
    occurrence_table table{};
    add_occurrences(data.data(), data.size(), &table);
    return table;
}

byte_sums sums_of(const bytes &data)
{
    byte_sums sums(every_sum, 0);
    sums.add(data.data(), data.size());
    return sums;
}

bytes repeated(const bytes &pattern, int times, const bytes &tail = {})
{
    bytes data;
    for (int i = 0; i < times; ++i)
        data.insert(data.end(), pattern.begin(), pattern.end());
    data.insert(data.end(), tail.begin(), tail.end());
    return data;
}

bytes each_value_once()
{
    bytes data;
    for (int value = 0; value < 256; ++value)
        data.push_back(static_cast<unsigned char>(value));
    return data;
}

struct figures_case {
    const char *name;
    bytes data;
    // As a tsv record writes them: chi2, p, mean, serial, pi, pi_error,
    // distinct, the path empty.
    const char *record;
};

// Worked out with exact fractions, then rounded once.
const figures_case figures_cases[] = {
    // 1000 bytes of 65: chi2 (256 * 1000^2 - 1000^2) / 1000; each group
    // (65, 65, 65) twice lies in the circle.
    {"all_bytes_equal", bytes(1000, 65), "255000.00\t0.000000\t65.0000\t\t4.000000\t27.32\t1\t\n"},
    // Too even to be random: chi2 0, p 1. 42 groups, the last 4 bytes
    // unused.
    {"each_value_once", each_value_once(),
     "0.00\t1.000000\t127.5000\t0.976654\t2.857143\t9.05\t256\t\n"},
    {"two_values", repeated({0, 255}, 50, bytes(7, 0)),
     "13647.62\t0.000000\t119.1589\t-0.877193\t4.000000\t27.32\t2\t\n"},
    // Q(127.5, 127.5); no group, and one byte paired with itself.
    {"one_byte", {200}, "255.00\t0.488223\t200.0000\t\t\t\t1\t\n"},
    // x = 2^24 - 1 and y = 0: on the circle, which counts as in it.
    {"group_on_the_edge",
     {255, 255, 255, 0, 0, 0},
     "762.00\t0.000000\t127.5000\t0.333333\t4.000000\t27.32\t2\t\n"},
    {"group_just_outside",
     {255, 255, 255, 0, 0, 1},
     "591.33\t0.000000\t127.6667\t0.334203\t0.000000\t100.00\t3\t\n"},
    {"no_bytes", {}, "\t\t\t\t\t\t\t\n"},
};

class Figures : public testing::TestWithParam<figures_case> {};

TEST_P(Figures, AreThoseOfExactArithmeticRoundedOnce)
{
    const figures_case &c = GetParam();
    const occurrence_table table = table_of_bytes(c.data);
    const byte_sums sums = sums_of(c.data);
    std::vector<const record_field *> chosen;
    std::string problem;
    ASSERT_TRUE(parse_field_list("chi2,p,mean,serial,pi,pi_error,distinct", &chosen, &problem));
    std::vector<const record_field *> fields;
    ASSERT_TRUE(fields_for(record_kind::file, chosen, &fields, &problem));
    EXPECT_EQ(format_record({}, fields, {"", 0, table, entropy(&table), &sums}), c.record);
}

INSTANTIATE_TEST_SUITE_P(Cases, Figures, testing::ValuesIn(figures_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

// The doubles themselves, not only their text: one division of exact sums.
TEST(Figures, AreOneDivisionOfExactSums)
{
    const bytes two = repeated({0, 255}, 50, bytes(7, 0));
    EXPECT_EQ(chi_square(table_of_bytes(two)), 0x1.aa7cef40991f2p+13);
    EXPECT_EQ(serial_correlation(table_of_bytes(two), sums_of(two)), -0x1.c11f7047dc11fp-1);
    const bytes edge = {255, 255, 255, 0, 0, 1};
    EXPECT_EQ(chi_square(table_of_bytes(edge)), 0x1.27aaaaaaaaaabp+9);
    EXPECT_EQ(serial_correlation(table_of_bytes(edge), sums_of(edge)), 0x1.56392e350a505p-2);
    EXPECT_EQ(byte_mean(table_of_bytes(edge)), 0x1.feaaaaaaaaaabp+6);
}

// Counts large enough that the products pass 64 bits stay exact.
TEST(Figures, KeepSumsPastSixtyFourBits)
{
    occurrence_table table{};
    table[255] = std::int64_t{1} << 50;
    table[0] = std::int64_t{1} << 50;
    EXPECT_EQ(chi_square(table), 0x1.fcp+57); // (256 * 2^101 - 2^102) / 2^51
    EXPECT_EQ(byte_mean(table), 127.5);
}

// Past 2^64 a double's step is 2^12: halfway rounds to even, and the
// least bit beyond halfway, 64 bits below the top, rounds up.
TEST(WideCount, RoundsToTheNearestDouble)
{
    const wide_count two_to_64 = wide_count(1) << 64;
    EXPECT_EQ(to_double(two_to_64 + 2048), 0x1p64);
    EXPECT_EQ(to_double(two_to_64 + 2049), 0x1.0000000000001p64);
    EXPECT_EQ(to_double(two_to_64 + 3 * 2048), 0x1.0000000000002p64);
    EXPECT_EQ(to_double((wide_count(1) << 127) + 1), 0x1p127);
    EXPECT_EQ(to_double(~wide_count(0)), 0x1p128);
    EXPECT_EQ(to_double(wide_count(~std::uint64_t{0})), 0x1p64);
}

TEST(Counts, AreAJsonArrayAndSpacedElsewhere)
{
    const bytes data = {0, 0, 2, 255};
    const occurrence_table table = table_of_bytes(data);
    std::vector<const record_field *> chosen;
    std::string problem;
    ASSERT_TRUE(parse_field_list("counts", &chosen, &problem));
    std::vector<const record_field *> fields;
    ASSERT_TRUE(fields_for(record_kind::file, chosen, &fields, &problem));
    std::string spaced = "2 0 1";
    std::string listed = "[2,0,1";
    for (int value = 3; value < 255; ++value) {
        spaced += " 0";
        listed += ",0";
    }
    const measured_stretch stretch{"f", 0, table, entropy(&table), nullptr};
    EXPECT_EQ(format_record({}, fields, stretch), spaced + " 1\tf\n");
    EXPECT_EQ(format_record({record_format::csv}, fields, stretch), spaced + " 1,f,\r\n");
    EXPECT_EQ(format_record({record_format::json}, fields, stretch),
              "{\"path\":\"f\",\"counts\":" + listed + ",1]}\n");
}

// A file's bytes, none alike at the joins: 0x5b, 0x5c... then wrapping.
bytes sample(std::size_t length)
{
    bytes data(length);
    for (std::size_t i = 0; i < length; ++i)
        data[i] = static_cast<unsigned char>(91 + 37 * i + i * i / 7);
    return data;
}

void expect_same_sums(const byte_sums &joined, const byte_sums &whole, const std::string &where)
{
    EXPECT_EQ(joined.circular_products(), whole.circular_products()) << where;
    EXPECT_EQ(joined.groups(), whole.groups()) << where;
    EXPECT_EQ(joined.hits(), whole.hits()) << where;
}

// Three parts, each read on its own from its offset, joined in order: at
// every pair of cuts, so that parts of 0 to 5 bytes, inside one group or
// ending one, and cuts at every alignment to the groups, are all met.
TEST(ByteSums, JoinIntoThoseOfTheWholeAtEveryCut)
{
    const bytes data = sample(40);
    const byte_sums whole = sums_of(data);
    for (std::size_t first = 0; first <= data.size(); ++first)
        for (std::size_t second = first; second <= data.size(); ++second) {
            byte_sums joined(every_sum, 0);
            joined.add(data.data(), first);
            byte_sums middle(every_sum, static_cast<std::int64_t>(first));
            middle.add(data.data() + first, second - first);
            byte_sums last(every_sum, static_cast<std::int64_t>(second));
            last.add(data.data() + second, data.size() - second);
            joined.join(middle);
            joined.join(last);
            expect_same_sums(joined, whole,
                             "cut at " + std::to_string(first) + " and " + std::to_string(second));
        }
}

// A part read in pieces of any length gives the sums of one read.
TEST(ByteSums, TakeBytesInPiecesOfAnyLength)
{
    const bytes data = sample(100);
    const byte_sums whole = sums_of(data);
    for (std::size_t piece = 1; piece <= 13; ++piece) {
        byte_sums pieces(every_sum, 0);
        for (std::size_t done = 0; done < data.size(); done += piece)
            pieces.add(data.data() + done, std::min(piece, data.size() - done));
        expect_same_sums(pieces, whole, "pieces of " + std::to_string(piece));
    }
}

// Each block's groups start at its own start, whatever its alignment to
// the file's: a block of 7 bytes from 7 has the one group from 7.
TEST(ByteSums, OfABlockCountGroupsFromItsStart)
{
    bytes data(7, 0);
    data.insert(data.end(), {255, 255, 255, 0, 0, 1, 0});
    std::vector<std::int64_t> hits;
    std::vector<std::int64_t> groups;
    block_splitter blocks(
        7,
        [&](const block &counted) {
            hits.push_back(counted.sums->hits());
            groups.push_back(counted.sums->groups());
        },
        every_sum);
    blocks.add(data.data(), data.size());
    blocks.finish();
    EXPECT_EQ(groups, (std::vector<std::int64_t>{1, 1}));
    EXPECT_EQ(hits, (std::vector<std::int64_t>{1, 0}));
}

// Bytes random at the level: p within it, neither too uneven nor too even.
TEST(RandomTest, RefusesTooUnevenAndTooEven)
{
    EXPECT_FALSE(random_test{0.001}.holds(table_of_bytes(each_value_once())));
    EXPECT_FALSE(random_test{0.001}.holds(table_of_bytes(bytes(1000, 65))));
    EXPECT_FALSE(random_test{0.001}.holds(table_of_bytes({})));
    EXPECT_TRUE(random_test{0.001}.holds(table_of_bytes({200}))); // p 0.488
    EXPECT_FALSE(random_test{0.49}.holds(table_of_bytes({200})));
}

} // namespace
