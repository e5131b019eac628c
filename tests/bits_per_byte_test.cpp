/*
 * Runs parse_bits_per_byte over a table of texts, one test a row, and checks whether each is taken
 * and, if so, the exact double stored. The rows take plain digits with at most one point, and
 * refuse signs, exponents, blanks and anything above 8.
 */
#include "bits_per_byte.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

namespace {

struct bits_case {
    const char *name;
    // A std::string, as the row nul_inside holds three bytes with a NUL in the middle, where a C
    // string would end after the 1.
    std::string text;
    bool accepted;
    // Written as a hexadecimal float to fix every bit: 0x1.ep+2 is 1.875 * 4 = 7.5. Not read when
    // accepted is false.
    double value;
};

// The limit holds for the decimal as written, not for its double: 8.0000000000000000001 would
// round to 8 but is refused.
const bits_case bits_cases[] = {
    {"zero", "0", true, 0x0p+0},
    {"zeros", "000", true, 0x0p+0},
    {"eight", "8", true, 0x1p+3},
    {"eight_written_long", "008.000", true, 0x1p+3},
    {"half", "7.5", true, 0x1.ep+2},
    {"point_first", ".5", true, 0x1p-1},
    {"point_last", "5.", true, 0x1.4p+2},
    {"tenth_rounded", "0.1", true, 0x1.999999999999ap-4},
    // The exact decimal of a float figure is that figure.
    {"exact_figure", "0.918295800685882568359375", true, 0x1.d62adep-1},
    {"below_eight_by_a_little", "7.99999999999999999999", true, 0x1p+3},
    {"empty", "", false, 0},
    {"point_alone", ".", false, 0},
    {"two_points", "1.5.", false, 0},
    {"points_together", "1..5", false, 0},
    {"above_eight", "8.5", false, 0},
    {"above_eight_by_a_little", "8.0000000000000000001", false, 0},
    {"nine", "9", false, 0},
    {"ten", "10", false, 0},
    {"ten_written_long", "010", false, 0},
    {"minus_zero", "-0", false, 0},
    {"plus", "+1", false, 0},
    {"exponent", "1e0", false, 0},
    {"hexadecimal", "0x1", false, 0},
    {"hexadecimal_float", "0x1.8p+2", false, 0},
    {"infinity", "inf", false, 0},
    {"not_a_number", "nan", false, 0},
    {"blank_before", " 1", false, 0},
    {"tab_before", "\t1", false, 0},
    {"blank_after", "1 ", false, 0},
    {"comma", "1,5", false, 0},
    {"nul_inside",
     std::string("1\0"
                 "5",
                 3),
     false, 0},
    {"arabic_indic_digit", "\xd9\xa3", false, 0},
};

class ParseBitsPerByte : public testing::TestWithParam<bits_case> {};

TEST_P(ParseBitsPerByte, TakesDecimalsFromZeroToEightOnly)
{
    const bits_case &c = GetParam();
    // Outside the accepted range, so that a call that returns true without storing a figure fails
    // below.
    double value = -1;
    ASSERT_EQ(parse_bits_per_byte(c.text, &value), c.accepted);
    if (c.accepted) {
        // Comparing bits tells 0 from -0, which == does not.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(c.value))
            << value;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseBitsPerByte, testing::ValuesIn(bits_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

} // namespace
