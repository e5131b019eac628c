#include "option_errors.h"

#include <gtest/gtest.h>

#include <getopt.h>
#include <string>
#include <vector>

namespace {

// A table of its own, with one name that begins another.
const option table[] = {
    {"min", required_argument, nullptr, 256},
    {"minimal", no_argument, nullptr, 257},
    {"max", required_argument, nullptr, 258},
    {"format", required_argument, nullptr, 259},
    {"jobs", required_argument, nullptr, 'j'},
    {"null", no_argument, nullptr, '0'},
    {nullptr, 0, nullptr, 0},
};

// What getopt_long left: the words as it may have moved them, optind,
// optopt and whether it returned ':'. The C libraries leave these
// differently for the same refusal, and the reason must not change.
struct refusal_case {
    const char *name;
    std::vector<const char *> argv;
    int index_after;
    int letter;
    bool missing;
    std::string problem;
};

const refusal_case refusal_cases[] = {
    {"unknown", {"prog", "--colour"}, 2, 0, false, "unrecognized option '--colour'"},
    {"unknown_with_a_value",
     {"prog", "--colour=red"},
     2,
     0,
     false,
     "unrecognized option '--colour=red'"},
    {"ambiguous",
     {"prog", "--m"},
     2,
     0,
     false,
     "option '--m' is ambiguous; possibilities: '--min' '--minimal' '--max'"},
    {"ambiguous_with_a_value",
     {"prog", "--mi=3"},
     2,
     0,
     false,
     "option '--mi=3' is ambiguous; possibilities: '--min' '--minimal'"},
    {"whole_name_among_longer_ones",
     {"prog", "--min"},
     2,
     256,
     true,
     "option '--min' requires an argument"},
    // glibc returns '?' for a value given to a flag, BSD and MinGW ':'.
    {"value_to_a_flag_glibc",
     {"prog", "--null=1"},
     2,
     '0',
     false,
     "option '--null' doesn't allow an argument"},
    {"value_to_a_flag_bsd",
     {"prog", "--null=1"},
     2,
     '0',
     true,
     "option '--null' doesn't allow an argument"},
    {"value_to_an_abbreviated_flag",
     {"prog", "--minim="},
     2,
     257,
     false,
     "option '--minimal' doesn't allow an argument"},
    {"missing_value",
     {"prog", "aab", "--form"},
     3,
     259,
     true,
     "option '--format' requires an argument"},
    // musl moves the option before the paths it skipped.
    {"missing_value_moved_before_a_path",
     {"prog", "--format", "aab"},
     2,
     259,
     true,
     "option '--format' requires an argument"},
    {"missing_value_of_a_long_name_for_a_letter",
     {"prog", "--jobs"},
     2,
     'j',
     true,
     "option '--jobs' requires an argument"},
    {"short_unknown", {"prog", "-q"}, 2, 'q', false, "invalid option -- 'q'"},
    // Within a cluster optind stays on it, past the word before.
    {"short_unknown_after_a_long_value",
     {"prog", "--format=csv", "-qr"},
     2,
     'q',
     false,
     "invalid option -- 'q'"},
    {"short_unknown_after_a_flag",
     {"prog", "--null", "-q0"},
     2,
     'q',
     false,
     "invalid option -- 'q'"},
    {"short_unknown_after_a_long_option_of_its_letter",
     {"prog", "--jobs=2", "-jq"},
     2,
     'q',
     false,
     "invalid option -- 'q'"},
    {"short_missing", {"prog", "aab", "-j"}, 3, 'j', true, "option requires an argument -- 'j'"},
    // musl may leave optind past the end, or a null word before it.
    {"short_missing_past_the_end",
     {"prog", "aab", "-j"},
     4,
     'j',
     true,
     "option requires an argument -- 'j'"},
    {"short_missing_after_a_null_word",
     {"prog", nullptr, "-j"},
     2,
     'j',
     true,
     "option requires an argument -- 'j'"},
    {"end_of_options_before", {"prog", "--", "-q"}, 2, 'q', false, "invalid option -- 'q'"},
};

class RefusedOption : public testing::TestWithParam<refusal_case> {};

TEST_P(RefusedOption, SaysWhatGnuSays)
{
    const refusal_case &c = GetParam();
    std::vector<char *> argv;
    for (const char *word : c.argv)
        argv.push_back(const_cast<char *>(word));
    argv.push_back(nullptr);
    EXPECT_EQ(refused_option(static_cast<int>(c.argv.size()), argv.data(), c.index_after, c.letter,
                             c.missing, table),
              c.problem);
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedOption, testing::ValuesIn(refusal_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

} // namespace
