/*
 * Turns the command line into a scan_settings, or into a refusal with its message, and builds the
 * help text. parse_options works in two stages: the getopt_long loop checks a value on its own and
 * stores it, then the tests after the loop judge combinations, whose parts may come in either
 * order. Some values are also kept as typed, so that those later messages can quote them. The
 * default block size and the path "-" are filled in last, once it is known what was asked for. A
 * refusal returns at once and leaves the settings partly filled.
 */
#include "options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <getopt.h>

#include "bits_per_byte.h"
#include "blocks.h"
#include "fields.h"
#include "option_errors.h"
#include "random_level.h"
#include "scan_option_table.h"

namespace {

// A whole decimal number from low to high, nothing else: no sign, no
// spaces, which strtol would take.
bool parse_count(const char *text, long low, long high, long *value)
{
    // An empty text is refused here too, its first character being the terminator, so strtol has
    // at least one digit to read.
    if (text[0] < '0' || text[0] > '9')
        return false;
    char *end = nullptr;
    // strtol reports overflow through errno and leaves it alone on success, so a value from an
    // earlier call would refuse a good number.
    errno = 0;
    *value = std::strtol(text, &end, 10);
    // "12x" stops strtol at the x and fails on *end. *value is written even when the result is
    // false, so a caller reads it only after true.
    return errno == 0 && *end == '\0' && *value >= low && *value <= high;
}

// The refusal of a value given to an option, in one form for all.
std::string invalid_value(const char *value, const char *option, const char *range)
{
    return std::string("invalid value '") + value + "' for " + option + " (" + range + ")";
}

constexpr char bits_per_byte_range[] = "a decimal number from 0 to 8";

} // namespace

// Expects settings fresh: a block_size of 0 and an empty list of paths are read below as not
// given, and paths are added to the list rather than replacing it.
command parse_options(int argc, char *argv[], unsigned default_jobs, scan_settings *settings,
                      std::string *problem)
{
    settings->jobs = default_jobs;
    opterr = 0; // the messages are the program's own, in one form
    optind = 0; // a parse from the start, wherever an earlier one stopped
    std::string minimum_text;
    std::string maximum_text;
    const char *record_option = nullptr; // the first one given that only records take
    std::string fields_text;
    std::string low_regions_text;
    std::string regions_text;
    int letter;
    // At -1 the options are over and optind stands at the first path, where the loop that collects
    // the paths begins.
    while ((letter = getopt_long(argc, argv, short_options, option_table, nullptr)) != -1) {
        long count = 0;
        switch (letter) {
        case null_option:
            // The first such option keeps its place: with -0 --total --chart, the refusal of
            // --chart names -0.
            record_option = record_option != nullptr ? record_option : "-0";
            settings->null_terminated = true;
            break;
        case jobs_option:
            if (!parse_count(optarg, 1, 4096, &count)) {
                *problem = std::string("invalid number of jobs '") + optarg + "' (1 to 4096)";
                return command::usage_error;
            }
            // The range just checked, 1 to 4096, makes the narrowing from long lose nothing.
            settings->jobs = static_cast<unsigned>(count);
            break;
        case recursive_option:
            settings->recursive = true;
            break;
        case one_file_system_option:
            settings->one_file_system = true;
            break;
        case format_option:
            record_option = record_option != nullptr ? record_option : "--format";
            if (std::strcmp(optarg, "tsv") == 0) {
                settings->format = record_format::tsv;
            } else if (std::strcmp(optarg, "csv") == 0) {
                settings->format = record_format::csv;
            } else if (std::strcmp(optarg, "json") == 0) {
                settings->format = record_format::json;
            } else {
                *problem = std::string("invalid format '") + optarg + "' (tsv, csv or json)";
                return command::usage_error;
            }
            break;
        case digits_option:
            record_option = record_option != nullptr ? record_option : "--digits";
            if (!parse_count(optarg, 0, 9, &count)) {
                *problem = std::string("invalid number of digits '") + optarg + "' (0 to 9)";
                return command::usage_error;
            }
            settings->digits = static_cast<int>(count);
            break;
        case min_option:
        case max_option: {
            const bool is_minimum = letter == min_option;
            record_option =
                record_option != nullptr ? record_option : (is_minimum ? "--min" : "--max");
            double bound = 0;
            if (!parse_bits_per_byte(optarg, &bound)) {
                *problem =
                    invalid_value(optarg, is_minimum ? "--min" : "--max", bits_per_byte_range);
                return command::usage_error;
            }
            (is_minimum ? settings->minimum : settings->maximum) = bound;
            (is_minimum ? minimum_text : maximum_text) = optarg;
            // Set whatever the figure is, so even --min 0 counts as a bound.
            settings->bounded = true;
            break;
        }
        case offset_option:
        case length_option: {
            const bool is_offset = letter == offset_option;
            // A count of 0 passes here, unlike for --blocks. The settings change only when the
            // value is good.
            if (!parse_byte_count(optarg, is_offset ? &settings->offset : &settings->length)) {
                *problem =
                    invalid_value(optarg, is_offset ? "--offset" : "--length", byte_count_forms);
                return command::usage_error;
            }
            break;
        }
        case blocks_option:
            if (!parse_block_size(optarg, &settings->block_size)) {
                *problem = invalid_value(optarg, "--blocks", byte_count_forms);
                return command::usage_error;
            }
            // Records that --blocks was given. The default size set after the loop leaves this
            // alone, so --chart by itself has a block size without asking for block records.
            settings->block_records = true;
            break;
        case fields_option:
            record_option = record_option != nullptr ? record_option : "--fields";
            // Kept because a list that reads well here can still be refused after the loop, once
            // the kind of record is known.
            fields_text = optarg;
            // On failure *problem holds the reason alone. The message is built around it in full
            // before it is assigned back, so the reason is not lost.
            if (!parse_field_list(optarg, &settings->fields, problem)) {
                *problem =
                    "invalid value '" + std::string(optarg) + "' for --fields (" + *problem + ")";
                return command::usage_error;
            }
            break;
        case random_option: {
            record_option = record_option != nullptr ? record_option : "--random";
            // The value is optional: a bare --random leaves optarg null, and the default level
            // stands.
            double level = default_random_level;
            if (optarg != nullptr && !parse_random_level(optarg, &level)) {
                *problem = invalid_value(optarg, "--random", random_level_range);
                return command::usage_error;
            }
            settings->random_level = level;
            break;
        }
        case total_option:
            record_option = record_option != nullptr ? record_option : "--total";
            settings->total = true;
            break;
        case regions_option: {
            // Two forms share this option, told apart by the first six letters. "random:0.01"
            // leaves ":0.01", whose level is read after the colon; "randomly" leaves "ly", which
            // has no colon in front and is refused.
            const std::string_view random = "random";
            if (std::string_view(optarg).substr(0, random.size()) == random) {
                const std::string_view rest = std::string_view(optarg).substr(random.size());
                double level = default_random_level;
                if (!rest.empty() &&
                    (rest[0] != ':' || !parse_random_level(rest.substr(1), &level))) {
                    *problem = invalid_value(optarg, "--regions",
                                             "random, or random:ALPHA with ALPHA a decimal "
                                             "number above 0 and below 0.5");
                    return command::usage_error;
                }
                regions_text = optarg;
                settings->region_random_level = level;
                // The threshold is present though it is 0, so the tests after the loop still see
                // that runs were asked for. The last --regions wins: a LOW left by an earlier
                // HIGH:LOW is cleared here.
                settings->region_threshold = 0;
                settings->region_keep.reset();
                break;
            }
            // HIGH, or HIGH:LOW for a run that goes on down to LOW.
            const std::string value = optarg;
            // With no colon, find gives npos and the first substr takes the whole text. "7.5:6"
            // gives a threshold of 7.5 and a keep of 6; "7.5:" leaves an empty LOW and "7:6:5"
            // leaves "6:5", both of which parse_bits_per_byte refuses.
            const std::size_t colon = value.find(':');
            double threshold = 0;
            double keep = 0;
            if (!parse_bits_per_byte(value.substr(0, colon).c_str(), &threshold) ||
                (colon != std::string::npos &&
                 !parse_bits_per_byte(value.substr(colon + 1).c_str(), &keep))) {
                *problem = invalid_value(optarg, "--regions", bits_per_byte_range);
                return command::usage_error;
            }
            // Equal figures pass: 7:7 starts and goes on at the same level.
            if (colon != std::string::npos && keep > threshold) {
                *problem = "--regions '" + value + "' goes on above where it starts";
                return command::usage_error;
            }
            regions_text = value;
            settings->region_threshold = threshold;
            // Clears what an earlier --regions may have set, in either form. Without a LOW,
            // region_keep stays empty, and the overlap test below falls back on the threshold.
            settings->region_random_level.reset();
            settings->region_keep.reset();
            if (colon != std::string::npos)
                settings->region_keep = keep;
            break;
        }
        case low_regions_option:
            record_option = record_option != nullptr ? record_option : "--low-regions";
            // The optional must hold a value before the parser can be given its address to write
            // to.
            settings->low_region_threshold.emplace();
            if (!parse_bits_per_byte(optarg, &*settings->low_region_threshold)) {
                *problem = invalid_value(optarg, "--low-regions", bits_per_byte_range);
                return command::usage_error;
            }
            low_regions_text = optarg;
            break;
        case plot_option:
            // An empty name would look the same as no --plot at all to the test that picks the
            // default block size.
            if (optarg[0] == '\0') {
                *problem = "option '--plot' needs a file name";
                return command::usage_error;
            }
            settings->plot_path = optarg;
            break;
        case chart_option:
            settings->chart = true;
            break;
        case ascii_option:
            settings->ascii = true;
            break;
        // Help and version return at once: a mistake earlier on the line has already been
        // reported, while one later on it is not looked at.
        case help_option:
            return command::help;
        case version_option:
            return command::version;
        // Both '?' and ':' end here. refused_option looks at the word before optind, so optind has
        // to be passed just as getopt_long left it.
        default:
            *problem = refused_option(argc, argv, optind, optopt, letter == ':', option_table);
            return command::usage_error;
        }
    }
    // A block in runs of both kinds would make them overlap, and no order
    // of their records hold.
    if (settings->low_region_threshold && settings->region_threshold &&
        (settings->region_random_level ||
         *settings->low_region_threshold >
             settings->region_keep.value_or(*settings->region_threshold))) {
        *problem = "--low-regions '" + low_regions_text + "' overlaps the runs of --regions '" +
                   regions_text + "'";
        // --regions 7:6 with --low-regions 6.5 ends here, since 6.5 is above the 6 that runs go on
        // down to; --low-regions 6 passes. --regions random is refused beside any --low-regions.
        return command::usage_error;
    }
    // The names can be checked only now, as an option after --fields may change the kind of
    // record. Runs take precedence over blocks, and blocks over files.
    if (!settings->fields.empty()) {
        const record_kind kind = settings->region_threshold || settings->low_region_threshold
                                     ? record_kind::run
                                 : settings->block_records ? record_kind::block
                                                           : record_kind::file;
        // Filled by the lookups and then dropped: what counts is whether they succeed. With
        // --total the names must hold for file records as well as for the kind chosen above.
        std::vector<const record_field *> fields;
        if (!fields_for(kind, settings->fields, &fields, problem) ||
            (settings->total &&
             !fields_for(record_kind::file, settings->fields, &fields, problem))) {
            *problem = "invalid value '" + fields_text + "' for --fields (" + *problem + ")";
            return command::usage_error;
        }
    }
    // Equal bounds pass, so --min 5 --max 5 is accepted.
    if (settings->minimum > settings->maximum) {
        *problem = "--min '" + minimum_text + "' is above --max '" + maximum_text + "'";
        return command::usage_error;
    }
    // Judged on the last format given: -0 --format csv --format tsv passes.
    if (settings->null_terminated && settings->format != record_format::tsv) {
        *problem = "-0 writes the tsv format only";
        return command::usage_error;
    }
    // Dropped without a word, one would look as if it had been heeded.
    if (settings->chart && record_option != nullptr) {
        *problem =
            std::string(record_option) + " does not apply to --chart, which writes no records";
        return command::usage_error;
    }
    if (settings->ascii && !settings->chart) {
        *problem = "--ascii draws the --chart only";
        return command::usage_error;
    }
    // A size of 0 can only mean that --blocks was not given, since parse_block_size refuses 0.
    // When nothing here needs blocks, it stays 0.
    if (settings->block_size == 0 &&
        (settings->region_threshold || settings->low_region_threshold ||
         !settings->plot_path.empty() || settings->chart))
        settings->block_size = default_block_size;
    for (int i = optind; i < argc; ++i)
        settings->paths.emplace_back(argv[i]);
    // Done after the operands are collected, so "-" stands in only when no path was given.
    if (settings->paths.empty())
        settings->paths.emplace_back("-");
    return command::scan;
}

// What the records hold, after the options: their layout from the table of
// fields.
constexpr char bounds_help[] =
    "--min and --max keep the records, of files, blocks or runs, within them.\n"
    "Blocks are 4K unless --blocks says. Exit status: 0 when every path was\n"
    "measured, 1 when one could not be, 2 for a bad command line.\n";

// Only builds the text. The caller writes it, and passes prog in the form to be shown.
std::string usage_text(const std::string &prog)
{
    return "Usage: " + prog +
           " [OPTION]... [PATH]...\n"
           "Print the order-0 entropy of each file, in bits per byte, with the figures\n"
           "of entropy(1): one record a file. With no PATH, or PATH -, read standard input.\n"
           "\n" +
           options_help + "\nThe fields that --fields names:\n" + field_descriptions() + "\n" +
           record_layout_text() + bounds_help;
}
