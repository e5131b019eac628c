// How a message shows a file name, rule by rule: each case sits on one side
// of an edge, and its neighbour across the edge is in the table too.
#include "shown_name.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

struct name_case {
    const char *name;
    std::string bytes;
    std::string shown;
};

const name_case name_cases[] = {
    {"empty", "", ""},
    {"plain_ascii", "notes.txt", "notes.txt"},
    {"backslash", "a\\012b", "a\\\\012b"},
    // C0 controls, then the space just past them; DEL and the tilde before it.
    {"first_c0_control", "\x01", "\\001"},
    {"last_c0_control", "\x1f", "\\037"},
    {"space", " ", " "},
    {"tilde", "~", "~"},
    {"delete", "\x7f", "\\177"},
    // C1 controls are U+0080 to U+009F; U+00A0 is printable.
    {"first_c1_control", "\xc2\x80", "\\302\\200"},
    {"last_c1_control", "\xc2\x9f", "\\302\\237"},
    {"no_break_space", "\xc2\xa0", "\xc2\xa0"},
    {"last_two_byte_form", "\xdf\xbf", "\xdf\xbf"},
    // Overlong forms: each length's smallest value, then the largest value
    // that the next shorter form already holds.
    {"overlong_two_bytes", "\xc1\xbf", "\\301\\277"},
    {"overlong_three_bytes", "\xe0\x9f\xbf", "\\340\\237\\277"},
    {"first_three_byte_form", "\xe0\xa0\x80", "\xe0\xa0\x80"},
    {"overlong_four_bytes", "\xf0\x8f\xbf\xbf", "\\360\\217\\277\\277"},
    {"first_four_byte_form", "\xf0\x90\x80\x80", "\xf0\x90\x80\x80"},
    // Surrogates are U+D800 to U+DFFF.
    {"before_surrogates", "\xed\x9f\xbf", "\xed\x9f\xbf"},
    {"first_surrogate", "\xed\xa0\x80", "\\355\\240\\200"},
    {"last_surrogate", "\xed\xbf\xbf", "\\355\\277\\277"},
    {"after_surrogates", "\xee\x80\x80", "\xee\x80\x80"},
    {"highest_code_point", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
    {"past_highest_code_point", "\xf4\x90\x80\x80", "\\364\\220\\200\\200"},
    // Lead bytes that start no sequence at all.
    {"lead_bytes_c0_c1", "\xc0\x80\xc1\x80", "\\300\\200\\301\\200"},
    {"lead_byte_f5", "\xf5\x80\x80\x80", "\\365\\200\\200\\200"},
    {"lead_byte_f6", "\xf6\x80\x80\x80", "\\366\\200\\200\\200"},
    {"lead_byte_f7", "\xf7\xbf\xbf\xbf", "\\367\\277\\277\\277"},
    {"lead_bytes_f8_to_ff", "\xf8\xf9\xfa\xfb\xfc\xfd\xfe\xff",
     "\\370\\371\\372\\373\\374\\375\\376\\377"},
    // Continuation bytes are 80 to BF, in every place of a sequence.
    {"stray_continuation_bytes", "a\x80\xbfz", "a\\200\\277z"},
    {"second_byte_below_80",
     "\xc3"
     "A",
     "\\303A"},
    {"second_byte_above_bf", "\xc3\xc0", "\\303\\300"},
    {"third_byte_above_bf", "\xe1\x80\xc0", "\\341\\200\\300"},
    {"fourth_byte_above_bf", "\xf1\x80\x80\xc0", "\\361\\200\\200\\300"},
    {"last_continuation_bytes", "\xf1\xbf\xbf\xbf", "\xf1\xbf\xbf\xbf"},
    // A sequence cut short by the end of the name or by an ASCII byte.
    {"two_bytes_cut_at_the_end", "caf\xc3", "caf\\303"},
    {"three_bytes_cut_at_the_end", "\xe2\x82", "\\342\\202"},
    {"four_bytes_cut_at_the_end", "\xf0\x9f\x94", "\\360\\237\\224"},
    {"cut_before_ascii", "\xe2\x82z", "\\342\\202z"},
    {"accented_cyrillic_cjk_emoji", "r\xc3\xa9sum\xc3\xa9-\xd1\x84-\xe6\x96\x87-\xf0\x9f\x94\x92",
     "r\xc3\xa9sum\xc3\xa9-\xd1\x84-\xe6\x96\x87-\xf0\x9f\x94\x92"},
};

class ShownName : public testing::TestWithParam<name_case> {};

TEST_P(ShownName, EscapesControlsAndBytesOutsideUtf8)
{
    const name_case &c = GetParam();
    std::string shown;
    show_name(c.bytes, [&](std::string_view piece) { shown += piece; });
    EXPECT_EQ(shown, c.shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShownName, testing::ValuesIn(name_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

// A console is written a piece at a time and splits only long pieces
// itself: what is shown as it is leaves in runs, not byte by byte.
TEST(ShownNamePieces, KeepRunsOfPlainBytesTogether)
{
    std::vector<std::string> pieces;
    show_name("r\xc3\xa9sum\xc3\xa9\n\\x",
              [&](std::string_view piece) { pieces.emplace_back(piece); });
    EXPECT_EQ(pieces, (std::vector<std::string>{"r\xc3\xa9sum\xc3\xa9", "\\012", "\\\\", "x"}));
}

} // namespace
