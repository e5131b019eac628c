// The columns a character takes on a terminal, as glibc's wcwidth counts
// them in a UTF-8 locale, from the character's UTF-8 alone.
#include "display_width.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each case pairs one character's UTF-8 bytes with the columns it should take, and its name
// becomes the test's name. The single test body passes the bytes to display_columns and compares
// the counts, so a new character needs only a new row.
struct width_case {
    const char *name;
    std::string sequence;
    std::size_t columns;
};

// The last rows guard the upper limits of the wide ranges. The bytes e3 80 bf decode to U+303F,
// which takes 1 column though U+3000 in the same block takes 2.
const width_case width_cases[] = {
    {"ascii", "a", 1},
    {"accented", "\xc3\xa9", 1},
    {"block_of_the_chart", "\xe2\x96\x81", 1},
    {"replacement_character", "\xef\xbf\xbd", 1},
    {"soft_hyphen", "\xc2\xad", 1},
    {"combining_acute", "\xcc\x81", 0},
    {"devanagari_sign", "\xe0\xa4\x81", 0},
    {"zero_width_space", "\xe2\x80\x8b", 0},
    {"zero_width_joiner", "\xe2\x80\x8d", 0},
    {"variation_selector", "\xef\xb8\x8f", 0},
    {"hangul_medial_jamo", "\xe1\x85\xa0", 0},
    {"cjk_ideograph", "\xe6\x96\x87", 2},
    {"hangul_syllable", "\xed\x95\x9c", 2},
    {"hiragana", "\xe3\x81\x82", 2},
    {"ideographic_space", "\xe3\x80\x80", 2},
    {"fullwidth_letter", "\xef\xbc\xa1", 2},
    {"emoji", "\xf0\x9f\x98\x80", 2},
    {"ideograph_of_plane_2", "\xf0\xa0\x80\x80", 2},
    // Just past the ranges' ends.
    {"half_fill_space", "\xe3\x80\xbf", 1},
    {"halfwidth_katakana", "\xef\xbd\xa1", 1},
    {"last_code_point", "\xf4\x8f\xbf\xbf", 1},
};

class DisplayWidth : public testing::TestWithParam<width_case> {};

TEST_P(DisplayWidth, CountsAsWcwidth)
{
    EXPECT_EQ(display_columns(GetParam().sequence), GetParam().columns);
}

// GoogleTest needs these names unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, DisplayWidth, testing::ValuesIn(width_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

} // namespace
