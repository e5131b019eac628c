// End-to-end checks of the built entropy-scan: stdout, stderr and exit
// status, byte for byte, and its figures against entropy's own.
#include "byte_strings.h"
#include "scan_fixture.h"
#include "system_facts.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The bytes of a literal, NULs within included, the closing one left out.
template <std::size_t size> std::string bytes(const char (&literal)[size])
{
    // An array argument keeps the literal's full length, which a plain pointer would lose at the
    // first NUL: a letter followed by one written NUL is an array of three, of which two bytes are
    // kept.
    return std::string(literal, size - 1);
}

// Three files: "hello" gives 3.0220551490783691 (0x1.82d2b4p+1), "aab"
// 0.91829580068588257 (0x1.d62adep-1), "empty" NaN.
struct record_case {
    const char *name;
    // Placed between the program's name and the three paths.
    std::vector<const char *> options;
    std::string out;
};

// Saving is the percentage below 8 bits a byte, cut to a whole number: for hello 100 * (1 -
// 3.0220551 / 8) = 62.22, so 62. The empty file's entropy and saving are empty fields in tsv and
// csv and null in JSON, and the cases with --min or --max lack its record. Where no record is
// left, as just below aab's figure, the status is still 0.
const record_case record_cases[] = {
    {"tsv", {}, "3.02\t62\t12\thello\n0.92\t88\t3\taab\n\t\t0\tempty\n"},
    {"tsv_named", {"--format=tsv"}, "3.02\t62\t12\thello\n0.92\t88\t3\taab\n\t\t0\tempty\n"},
    {"csv",
     {"--format=csv"},
     "entropy,saving,size,path,path_bytes\r\n3.02,62,12,hello,\r\n0.92,88,3,aab,\r\n,,0,empty,"
     "\r\n"},
    {"json",
     {"--format", "json"},
     "{\"path\":\"hello\",\"size\":12,\"entropy\":3.02,\"saving\":62}\n"
     "{\"path\":\"aab\",\"size\":3,\"entropy\":0.92,\"saving\":88}\n"
     "{\"path\":\"empty\",\"size\":0,\"entropy\":null,\"saving\":null}\n"},
    {"null",
     {"-0"},
     bytes("3.02\t62\t12\thello\0"
           "0.92\t88\t3\taab\0"
           "\t\t0\tempty\0")},
    {"null_long",
     {"--null"},
     bytes("3.02\t62\t12\thello\0"
           "0.92\t88\t3\taab\0"
           "\t\t0\tempty\0")},
    {"digits_0", {"--digits=0"}, "3\t62\t12\thello\n1\t88\t3\taab\n\t\t0\tempty\n"},
    {"digits_9",
     {"--digits=9"},
     "3.022055149\t62\t12\thello\n0.918295801\t88\t3\taab\n\t\t0\tempty\n"},
    {"digits_9_json",
     {"--digits=9", "--format=json"},
     "{\"path\":\"hello\",\"size\":12,\"entropy\":3.022055149,\"saving\":62}\n"
     "{\"path\":\"aab\",\"size\":3,\"entropy\":0.918295801,\"saving\":88}\n"
     "{\"path\":\"empty\",\"size\":0,\"entropy\":null,\"saving\":null}\n"},
    // The bounds hold the very figures, unrounded, and are inclusive: the
    // exact decimals of aab's figure 0x1.d62adep-1 and of the floats beside
    // it, 0x1.d62adfp-1 and 0x1.d62addp-1.
    {"min_at_a_figure",
     {"--min=0.918295800685882568359375"},
     "3.02\t62\t12\thello\n0.92\t88\t3\taab\n"},
    {"min_just_above_a_figure", {"--min=0.9182958304882049560546875"}, "3.02\t62\t12\thello\n"},
    {"max_at_a_figure", {"--max=0.918295800685882568359375"}, "0.92\t88\t3\taab\n"},
    {"max_just_below_a_figure", {"--max=0.9182957708835601806640625"}, ""},
    // Rounded, 0.92 would lie outside.
    {"max_above_the_rounded_figure", {"--max=0.919"}, "0.92\t88\t3\taab\n"},
    {"range_of_one_figure",
     {"--min=3.0220551490783691", "--max=3.0220551490783691"},
     "3.02\t62\t12\thello\n"},
    // An empty file has no entropy, which lies in no range.
    {"whole_range", {"--min=0", "--max=8"}, "3.02\t62\t12\thello\n0.92\t88\t3\taab\n"},
    {"whole_range_written_long",
     {"--min=000.000", "--max=08.00"},
     "3.02\t62\t12\thello\n0.92\t88\t3\taab\n"},
    {"bounds_with_a_point_at_either_end", {"--min=.5", "--max=3."}, "0.92\t88\t3\taab\n"},
    {"one_job", {"-j", "1"}, "3.02\t62\t12\thello\n0.92\t88\t3\taab\n\t\t0\tempty\n"},
};

// Scan is already a test fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second testing::Test base.
class ScanRecord : public Scan, public testing::WithParamInterface<record_case> {};

TEST_P(ScanRecord, HasEachFileInOrder)
{
    const record_case &c = GetParam();
    write("hello", "hello world\n");
    write("aab", "aab");
    write("empty", "");
    std::vector<const char *> argv{"entropy-scan"};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    // The records must follow this order of the arguments, which is neither the order of the names
    // nor that of the sizes.
    argv.insert(argv.end(), {"hello", "aab", "empty"});
    EXPECT_EQ(run(argv), (outcome{c.out, "", 0}));
}

// The bounds take the entropy within 0 to 8, where exact arithmetic keeps
// it, and bytes of one value at 0, the 256 values equally often at 8: the
// library's figures for them lie a little off, -3.6e-7 for 4095 bytes of
// one value, +7.1e-8 for 10, 8 + 9.5e-7 for each value three times. The
// figures printed stay the library's.
struct bound_end_case {
    const char *name;
    std::vector<const char *> options;
    std::string out;
};

// The file ten is the telling case for --max=0: its figure of 0.000000071 lies above the bound and
// is kept only because it is compared as 0, while the negative figure of same would pass either
// way. In blocks of 1024, 4095 bytes make three full blocks and a last one of 1023 bytes from 3072
// on.
const bound_end_case bound_end_cases[] = {
    {"max_zero_keeps_one_value", {"--max=0"}, "-0.00\t100\t4095\tsame\n0.00\t100\t10\tten\n"},
    {"figures_stay_the_librarys",
     {"--max=0", "--digits=9"},
     "-0.000000358\t100\t4095\tsame\n0.000000071\t100\t10\tten\n"},
    {"min_eight_keeps_equal_counts", {"--min=8"}, "8.00\t0\t768\tthrice\n"},
    {"blocks_of_one_value",
     {"--blocks=1024", "--max=0"},
     "0.00\t100\t0\t1024\tsame\n0.00\t100\t1024\t1024\tsame\n0.00\t100\t2048\t1024\tsame\n"
     "-0.00\t100\t3072\t1023\tsame\n0.00\t100\t0\t10\tten\n"},
};

class ScanBoundEnd : public Scan, public testing::WithParamInterface<bound_end_case> {};

TEST_P(ScanBoundEnd, ComparesTheEntropyOfExactArithmetic)
{
    const bound_end_case &c = GetParam();
    write("same", std::string(4095, 'a'));
    write("ten", std::string(10, 'z'));
    std::string thrice;
    for (int round = 0; round < 3; ++round)
        for (int value = 0; value < 256; ++value)
            thrice += static_cast<char>(value);
    write("thrice", thrice);
    // Its 0.918 lies strictly between the two ends, so none of the cases may show it; a comparison
    // that let too much through would.
    write("aab", "aab");
    std::vector<const char *> argv{"entropy-scan"};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    argv.insert(argv.end(), {"same", "ten", "thrice", "aab"});
    EXPECT_EQ(run(argv), (outcome{c.out, "", 0}));
}

INSTANTIATE_TEST_SUITE_P(Cases, ScanBoundEnd, testing::ValuesIn(bound_end_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

// Options may follow the paths; after "--", nothing is an option.
TEST_F(Scan, TakesOptionsAmongPathsUntilDoubleDash)
{
    write("aab", "aab");
    // An empty file whose name reads like an option. Its record, with blank figures and size 0,
    // cannot be mistaken for one of aab's.
    write("--digits=1", "");
    // The option stands after the first aab and still applies to it: both records show 0.9, so the
    // options are all read before a record is written. After the double dash, -j0 is a path that
    // does not exist, which gives status 1 and a message about the file, not the status 2 of a bad
    // number of jobs.
    EXPECT_EQ(run({"entropy-scan", "aab", "--digits=1", "aab", "--", "--digits=1", "-j0"}),
              (outcome{"0.9\t88\t3\taab\n0.9\t88\t3\taab\n\t\t0\t--digits=1\n",
                       "entropy-scan: -j0: No such file or directory\n", 1}));
}

INSTANTIATE_TEST_SUITE_P(Cases, ScanRecord, testing::ValuesIn(record_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

struct agreement_case {
    const char *name;
    // The whole content of the input file; its length is also the size expected in the record.
    std::string bytes;
};

// The figures where printing and saving are hardest to get alike.
const agreement_case agreement_cases[] = {
    {"one_value_slightly_negative", std::string(19, 'x')},
    {"one_value_4095_times", std::string(4095, 'x')},
    {"one_value_100000_times", std::string(100000, 'x')},
    {"a_a_b", "aab"},
    {"tie_rounds_to_even", runs({8, 2, 2, 2, 1, 1})},
    {"percent_in_one_rounding", runs({345, 16, 31})},
    {"sixteen_values_five_times", repeated('a', 16, 5)},
    {"all_256_values_three_times", repeated(0, 256, 3)},
    {"bytes_0_to_255_over_1_MiB", repeated(0, 256, 4096)},
    {"empty", ""},
};

class ScanAgreement : public Scan, public testing::WithParamInterface<agreement_case> {};

// Two decimals make some figures delicate. Six values occurring 8, 2, 2, 2, 1 and 1 times in 16
// bytes give 0.5 + 3 * 0.375 + 2 * 0.25 = 2.125 exactly, halfway between 2.12 and 2.13, so both
// programs must settle the tie the same way.
TEST_P(ScanAgreement, PrintsTheFiguresOfEntropy)
{
    const agreement_case &c = GetParam();
    write("input", c.bytes);
    const outcome reference = run_reference({"entropy", "input"});
    // The report is used below, so a reference run that failed has to stop the test here;
    // otherwise the mismatch would be laid at entropy-scan's door.
    ASSERT_EQ(reference.status, 0);
    EXPECT_EQ(run({"entropy-scan", "input"}),
              (outcome{record_from_report(reference.out, c.bytes.size(), "input"), "", 0}));
}

INSTANTIATE_TEST_SUITE_P(Cases, ScanAgreement, testing::ValuesIn(agreement_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

struct usage_case {
    const char *name;
    std::vector<const char *> argv;
    // The whole of standard error, with the hint about --help as its last line.
    std::string err;
};

// getopt_long accepts a unique beginning of a long option: --rec stands for --recursive, and the
// message then names the full option, whereas --m fits both --min and --max and is refused.
// Numbers and bounds are quoted as typed. A minimum above the maximum is refused whichever of the
// two comes first. The last case writes out both lines, as its program name is another: the name
// shown is taken from argv[0], and the newline in it appears as an octal escape.
const usage_case usage_cases[] = {
    // getopt_long's refusals, in GNU's words whatever the C library.
    {"unknown_long_option",
     {"entropy-scan", "--colour", "aab"},
     try_help("unrecognized option '--colour'")},
    {"unknown_long_option_with_a_value",
     {"entropy-scan", "--colour=red"},
     try_help("unrecognized option '--colour=red'")},
    {"ambiguous_abbreviation",
     {"entropy-scan", "--m", "aab"},
     try_help("option '--m' is ambiguous; possibilities: '--min' '--max'")},
    {"ambiguous_abbreviation_with_a_value",
     {"entropy-scan", "--m=3"},
     try_help("option '--m=3' is ambiguous; possibilities: '--min' '--max'")},
    {"value_to_a_flag",
     {"entropy-scan", "--null=1"},
     try_help("option '--null' doesn't allow an argument")},
    {"empty_value_to_an_abbreviated_flag",
     {"entropy-scan", "--rec=", "aab"},
     try_help("option '--recursive' doesn't allow an argument")},
    {"missing_format",
     {"entropy-scan", "--format"},
     try_help("option '--format' requires an argument")},
    {"missing_value_of_an_abbreviation",
     {"entropy-scan", "aab", "--form"},
     try_help("option '--format' requires an argument")},
    {"missing_jobs_long",
     {"entropy-scan", "aab", "--jobs"},
     try_help("option '--jobs' requires an argument")},
    {"unknown_short_option", {"entropy-scan", "-rq", "aab"}, try_help("invalid option -- 'q'")},
    {"unknown_short_option_first_in_its_cluster",
     {"entropy-scan", "-qr", "aab"},
     try_help("invalid option -- 'q'")},
    // optind may still point past the good long option before the cluster.
    {"unknown_short_option_after_a_long_one",
     {"entropy-scan", "--format=csv", "-qr"},
     try_help("invalid option -- 'q'")},
    {"unknown_short_option_after_a_flag",
     {"entropy-scan", "--null", "-q0"},
     try_help("invalid option -- 'q'")},
    {"missing_jobs", {"entropy-scan", "aab", "-j"}, try_help("option requires an argument -- 'j'")},
    {"missing_jobs_in_a_cluster",
     {"entropy-scan", "--jobs", "2", "aab", "-rj"},
     try_help("option requires an argument -- 'j'")},
    {"zero_jobs",
     {"entropy-scan", "-j", "0", "aab"},
     try_help("invalid number of jobs '0' (1 to 4096)")},
    {"jobs_not_a_number",
     {"entropy-scan", "--jobs=four"},
     try_help("invalid number of jobs 'four' (1 to 4096)")},
    {"jobs_signed", {"entropy-scan", "-j+4"}, try_help("invalid number of jobs '+4' (1 to 4096)")},
    {"unknown_format",
     {"entropy-scan", "--format=xml"},
     try_help("invalid format 'xml' (tsv, csv or json)")},
    {"ten_digits",
     {"entropy-scan", "--digits=10"},
     try_help("invalid number of digits '10' (0 to 9)")},
    {"negative_digits",
     {"entropy-scan", "--digits=-1"},
     try_help("invalid number of digits '-1' (0 to 9)")},
    // An entropy is typed in decimal, from 0 to 8, nothing else.
    {"bound_not_a_number",
     {"entropy-scan", "--min=low"},
     try_help("invalid value 'low' for --min (a decimal number from 0 to 8)")},
    {"bound_with_trailing_text",
     {"entropy-scan", "--max=7.5bits"},
     try_help("invalid value '7.5bits' for --max (a decimal number from 0 to 8)")},
    {"infinite_bound",
     {"entropy-scan", "--max=inf"},
     try_help("invalid value 'inf' for --max (a decimal number from 0 to 8)")},
    {"nan_bound",
     {"entropy-scan", "--min=nan"},
     try_help("invalid value 'nan' for --min (a decimal number from 0 to 8)")},
    {"bound_above_eight",
     {"entropy-scan", "--min", "9", "aab"},
     try_help("invalid value '9' for --min (a decimal number from 0 to 8)")},
    {"bound_just_above_eight",
     {"entropy-scan", "--max=8.0000000000000000001"},
     try_help("invalid value '8.0000000000000000001' for --max (a decimal number from 0 to 8)")},
    {"negative_bound",
     {"entropy-scan", "--min=-0"},
     try_help("invalid value '-0' for --min (a decimal number from 0 to 8)")},
    {"bound_with_a_sign",
     {"entropy-scan", "--max=+5"},
     try_help("invalid value '+5' for --max (a decimal number from 0 to 8)")},
    {"bound_with_an_exponent",
     {"entropy-scan", "--min=7e0"},
     try_help("invalid value '7e0' for --min (a decimal number from 0 to 8)")},
    {"hexadecimal_bound",
     {"entropy-scan", "--min=0x1.8p+2"},
     try_help("invalid value '0x1.8p+2' for --min (a decimal number from 0 to 8)")},
    {"bound_with_a_blank",
     {"entropy-scan", "--min= 7"},
     try_help("invalid value ' 7' for --min (a decimal number from 0 to 8)")},
    {"empty_bound",
     {"entropy-scan", "--max="},
     try_help("invalid value '' for --max (a decimal number from 0 to 8)")},
    {"point_alone",
     {"entropy-scan", "--max=."},
     try_help("invalid value '.' for --max (a decimal number from 0 to 8)")},
    {"two_points",
     {"entropy-scan", "--max=7.5.1"},
     try_help("invalid value '7.5.1' for --max (a decimal number from 0 to 8)")},
    // In the C locale the decimal point is a point, whatever the user's.
    {"comma_as_decimal_point",
     {"entropy-scan", "--min=7,5"},
     try_help("invalid value '7,5' for --min (a decimal number from 0 to 8)")},
    {"minimum_above_maximum",
     {"entropy-scan", "--max=5", "--min=7", "aab"},
     try_help("--min '7' is above --max '5'")},
    {"minimum_above_maximum_by_a_little",
     {"entropy-scan", "--min=5.000001", "--max=5"},
     try_help("--min '5.000001' is above --max '5'")},
    {"null_with_csv",
     {"entropy-scan", "-0", "--format=csv"},
     try_help("-0 writes the tsv format only")},
    {"null_with_json",
     {"entropy-scan", "--format=json", "--null"},
     try_help("-0 writes the tsv format only")},
    {"control_bytes_in_the_option",
     {"entropy-scan", "--\x1b[2J"},
     try_help("unrecognized option '--\\033[2J'")},
    {"program_name_shown",
     {"./scan\nner", "-j0"},
     "./scan\\012ner: invalid number of jobs '0' (1 to 4096)\n"
     "Try './scan\\012ner --help' for more information.\n"},
};

class ScanUsage : public Scan, public testing::WithParamInterface<usage_case> {};

TEST_P(ScanUsage, ExplainsAndExitsTwo)
{
    // The file exists and could be measured, so the empty standard output shows that a bad
    // argument later on the line stops the run before any record is written.
    write("aab", "aab");
    EXPECT_EQ(run(GetParam().argv), (outcome{"", GetParam().err, 2}));
}

INSTANTIATE_TEST_SUITE_P(Cases, ScanUsage, testing::ValuesIn(usage_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

TEST_F(Scan, HelpListsEveryOptionOnStandardOutput)
{
    // The missing path must bring neither a message nor status 1: help is given without the paths
    // being looked at.
    const outcome help = run({"entropy-scan", "--help", "missing"});
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.status, 0);
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the text begins with the usage line.
    EXPECT_EQ(help.out.rfind("Usage: entropy-scan [OPTION]... [PATH]...\n", 0), 0u);
    // An option new to the program is checked here only once its text is added to this list. The
    // spelling counts too, with the short form, the long form and the name of the value.
    for (const char *option :
         {"-r, --recursive", "-x, --one-file-system", "-j, --jobs=N", "--format=FORMAT",
          "-0, --null", "--digits=N", "--min=H", "--max=H", "--help", "--version"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

TEST_F(Scan, PrintsItsVersion)
{
    // ENTROPY_VERSION has to be a string literal, since it is joined to its neighbours when the
    // program is compiled.
    EXPECT_EQ(run({"entropy-scan", "--version"}),
              (outcome{"entropy-scan " ENTROPY_VERSION "\n", "", 0}));
}

// Why standard output cannot be made to take no bytes here, or nullptr.
const char *no_unwritable_output()
{
    // The reason is returned rather than the skip made here, because GTEST_SKIP returns from the
    // function it stands in and would not end the calling test.
    return has_unwritable_output() ? nullptr : "this system has no file that takes no bytes";
}

TEST_F(Scan, FailsWhenHelpCannotBeWritten)
{
    if (const char *why = no_unwritable_output())
        GTEST_SKIP() << why;
    // A failed write of the help is an error of output, so the status is 1, not the 2 of a wrong
    // command line. The reason is taken from strerror, as its wording differs between systems.
    EXPECT_EQ(run({"entropy-scan", "--help"}, standard_output::unwritable),
              (outcome{"",
                       std::string("entropy-scan: standard output: ") +
                           std::strerror(unwritable_output_error) + "\n",
                       1}));
}

TEST_F(Scan, FailsWhenRecordsCannotBeWritten)
{
    if (const char *why = no_unwritable_output())
        GTEST_SKIP() << why;
    write("aab", "aab");
    // Two records are due but a single message is expected: the failure of standard output is
    // reported once, not for each record.
    EXPECT_EQ(run({"entropy-scan", "aab", "aab"}, standard_output::unwritable),
              (outcome{"",
                       std::string("entropy-scan: standard output: ") +
                           std::strerror(unwritable_output_error) + "\n",
                       1}));
}

// Longer than a file name may be on common systems, so opening it fails for its length and not
// because the file is missing. It lives at namespace scope, so the pointer from c_str() stays good
// while the program runs.
const std::string name_of_8000_bytes(8000, 'n');

// Each path that fails has its message, in its place among the records, and
// the others are measured.
TEST_F(Scan, MeasuresTheOthersWhenAPathFails)
{
    write("aab", "aab");
    make_directory("directory");
    // Three jobs work on five paths, so a failure may be found before an earlier path is finished;
    // the messages must still come in the order of the arguments. Without -r, a directory is a
    // failure like the others.
    const outcome result = run({"entropy-scan", "-j", "3", "missing", "aab", "directory",
                                name_of_8000_bytes.c_str(), "aab"});
    // Taken apart: msvcrt's strerror gives every reason in one buffer.
    const std::string directory_reason = std::strerror(EISDIR);
    // One strerror call is left in this expression, for the long name, and the reason for the
    // directory is already a copy, so neither can overwrite the other. One failed path is enough
    // for status 1, though both records of aab are written.
    EXPECT_EQ(result, (outcome{"0.92\t88\t3\taab\n0.92\t88\t3\taab\n",
                               "entropy-scan: missing: No such file or directory\n"
                               "entropy-scan: directory: " +
                                   directory_reason + "\n" + "entropy-scan: " + name_of_8000_bytes +
                                   ": " + std::strerror(long_name_error) + "\n",
                               1}));
}

// A name that a format may not write raw: tsv writes it on one line in the
// form of messages, csv and json in their own quoting, so that a reader
// gets the name back, with the bytes of one that is not UTF-8 in base64;
// -0 writes its bytes as they are.
struct name_case {
    const char *name;
    // Both the name the file is created under and the argument the program receives.
    const char *file;
    std::vector<const char *> options;
    std::string out;
    // The name holds a control character, a backslash, a double quote or a
    // byte outside UTF-8, which not every system takes in a name.
    bool any_byte = false;
};

// The content is aab throughout, so within a format the cases differ only by the name. In tsv a
// byte that cannot stand raw becomes three octal digits, 0xff giving 377, and a backslash is
// doubled so that it cannot be taken for such an escape. In csv and JSON a byte outside UTF-8 is
// replaced by U+FFFD in path, and path_bytes holds the whole name: the bytes 61 ff are Yf8= in
// base64. Valid UTF-8, like the accented name, stays raw and needs no path_bytes.
const name_case name_cases[] = {
    {"newline_tsv", "a\nb", {}, "0.92\t88\t3\ta\\012b\n", true},
    {"newline_csv",
     "a\nb",
     {"--format=csv"},
     "entropy,saving,size,path,path_bytes\r\n0.92,88,3,\"a\nb\",\r\n",
     true},
    {"newline_json",
     "a\nb",
     {"--format=json"},
     "{\"path\":\"a\\nb\",\"size\":3,\"entropy\":0.92,\"saving\":88}\n",
     true},
    {"newline_null", "a\nb", {"-0"}, bytes("0.92\t88\t3\ta\nb\0"), true},
    {"tab_and_escape_tsv", "\t\x1b[31m", {}, "0.92\t88\t3\t\\011\\033[31m\n", true},
    {"backslash_tsv", "a\\b", {}, "0.92\t88\t3\ta\\\\b\n", true},
    {"backslash_json",
     "a\\b",
     {"--format=json"},
     "{\"path\":\"a\\\\b\",\"size\":3,\"entropy\":0.92,\"saving\":88}\n",
     true},
    {"quote_and_comma_csv",
     "say \"hi\", then",
     {"--format=csv"},
     "entropy,saving,size,path,path_bytes\r\n0.92,88,3,\"say \"\"hi\"\", then\",\r\n",
     true},
    {"space_at_the_end_csv",
     "trailing ",
     {"--format=csv"},
     "entropy,saving,size,path,path_bytes\r\n0.92,88,3,\"trailing \",\r\n"},
    {"quote_json",
     "say \"hi\"",
     {"--format=json"},
     "{\"path\":\"say \\\"hi\\\"\",\"size\":3,\"entropy\":0.92,\"saving\":88}\n",
     true},
    {"accented_json",
     "r\xc3\xa9sum\xc3\xa9",
     {"--format=json"},
     "{\"path\":\"r\xc3\xa9sum\xc3\xa9\",\"size\":3,\"entropy\":0.92,\"saving\":88}\n"},
    {"byte_outside_utf8_tsv", "a\xff", {}, "0.92\t88\t3\ta\\377\n", true},
    {"byte_outside_utf8_csv",
     "a\xff",
     {"--format=csv"},
     "entropy,saving,size,path,path_bytes\r\n0.92,88,3,a\xef\xbf\xbd,Yf8=\r\n",
     true},
    {"byte_outside_utf8_json",
     "a\xff",
     {"--format=json"},
     "{\"path\":\"a\xef\xbf\xbd\",\"path_bytes\":\"Yf8=\",\"size\":3,\"entropy\":0.92,\"saving\":"
     "88}\n",
     true},
    {"byte_outside_utf8_null", "a\xff", {"-0"}, bytes("0.92\t88\t3\ta\xff\0"), true},
};

class ScanName : public Scan, public testing::WithParamInterface<name_case> {};

TEST_P(ScanName, WritesItAsEachFormatReadsBack)
{
    const name_case &c = GetParam();
    // This has to come before the file is written, since creating such a name is the very thing
    // that the system may refuse.
    if (c.any_byte && !names_hold_any_byte())
        GTEST_SKIP() << "a name here holds no control character, backslash, double quote or byte "
                        "outside UTF-8";
    write(c.file, "aab");
    std::vector<const char *> argv{"entropy-scan"};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    argv.push_back(c.file);
    EXPECT_EQ(run(argv), (outcome{c.out, "", 0}));
}

INSTANTIATE_TEST_SUITE_P(Cases, ScanName, testing::ValuesIn(name_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

// The entries of each directory in byte order, not a locale's, and each
// directory in the place of its name among its siblings. No two names
// differ in case alone, which Windows takes for one.
TEST_F(Scan, WalksInByteOrderOfNames)
{
    // Each parent stands before its children in this list, as t/a/b/c can only be made inside
    // t/a/b.
    for (const char *name : {"t", "t/a", "t/a/b", "t/a/b/c", "t/B", "t/a-", "t/C"})
        make_directory(name);
    // The names a, a- and a0 tell an order of names from an order of whole paths. As siblings, a
    // comes before a-, so t/a/x precedes t/a-/w; compared as paths, t/a-/w would come first,
    // because the hyphen (0x2d) is below the slash (0x2f). Capitals and the underscore come before
    // small letters, and the accented name, which starts with 0xc3, comes last only if bytes are
    // compared as unsigned.
    for (const char *name : {"t/a/b/c/z", "t/a/b/y", "t/a/x", "t/a-/w", "t/B/v", "t/C/u", "t/a0",
                             "t/\xc3\xa9", "t/Z", "t/_"})
        write(name, "aab");
    const std::string record = "0.92\t88\t3\t";
    EXPECT_EQ(
        run({"entropy-scan", "-r", "t"}),
        (outcome{record + "t/B/v\n" + record + "t/C/u\n" + record + "t/Z\n" + record + "t/_\n" +
                     record + "t/a/b/c/z\n" + record + "t/a/b/y\n" + record + "t/a/x\n" + record +
                     "t/a-/w\n" + record + "t/a0\n" + record + "t/\xc3\xa9\n",
                 "", 0}));
    // The slash typed after t/a is not doubled in the paths written, and the two arguments are
    // walked in the order given.
    EXPECT_EQ(run({"entropy-scan", "--recursive", "t/a/", "t/a-"}),
              (outcome{record + "t/a/b/c/z\n" + record + "t/a/b/y\n" + record + "t/a/x\n" + record +
                           "t/a-/w\n",
                       "", 0}));
}

// Files enough to fill every job's window many times, and one cut into
// parts, give the same bytes whatever the number of jobs.
TEST_F(Scan, WritesTheSameForAnyNumberOfJobs)
{
    make_directory("tree");
    make_directory("tree/sub");
    // Every third file goes into sub, 100 of the 300, so the walk goes down a directory among many
    // siblings. The contents vary with i in first value, number of values and repeats, so records
    // that changed places would mostly show in their figures as well as in their paths.
    for (int i = 0; i < 300; ++i)
        write(("tree/" + std::string(i % 3 == 0 ? "sub/" : "") + "f" + std::to_string(i)).c_str(),
              repeated(i % 256, 1 + i % 200, 1 + i % 7));
    // The length given is that of the zeros before the tail; the tail adds 3 + 1 + 4 + 1 + 5 = 14
    // bytes, which is why large_size below ends in + 14. The two must change together, or the
    // expected record has the wrong size.
    write_sparse("tree/large", (std::size_t{37} << 20) + 12345, runs({3, 1, 4, 1, 5}));
    const std::size_t large_size = (std::size_t{37} << 20) + 12345 + 14;
    const outcome reference = run_reference({"entropy", "tree/large"});
    // The run with one job sets the measure for the others. The missing path puts a message and
    // status 1 into the comparison, and tree/f1, already met in the walk, must be written a second
    // time. That file lies directly in tree because 1 is not a multiple of 3.
    const outcome one = run({"entropy-scan", "-j", "1", "-r", "tree", "missing", "tree/f1"});
    EXPECT_EQ(one.status, 1);
    // Agreement between numbers of jobs would not reveal a figure wrong in all of them, so the
    // record of the large file is also held against entropy's own report.
    EXPECT_NE(one.out.find(record_from_report(reference.out, large_size, "tree/large")),
              std::string::npos);
    // The whole outcome is compared, so standard error and the status must match as well as the
    // records and their order.
    for (const char *jobs : {"2", "8", "15"})
        EXPECT_EQ(run({"entropy-scan", "-j", jobs, "-r", "tree", "missing", "tree/f1"}), one)
            << jobs << " jobs";
}

} // namespace
