/*
 * Turns a measured stretch into the texts of its record through one constant table, whose rows
 * pair a field's names and kinds with the function that formats it. A comma-separated list goes
 * through parse_field_list, which yields pointers to rows, and then through fields_for, which fits
 * them to one kind of record; fields_of gives the defaults instead. The rows are static, so those
 * pointers stay valid and can be compared to tell whether two fields are the same.
 */
#include "fields.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "improvement.h"
#include "statistics.h"

namespace {

// digits applies to this field alone; the other figures have fixed decimals or are whole numbers.
std::optional<std::string> entropy_text(const measured_stretch &stretch, int digits)
{
    if (std::isnan(stretch.result.bits_per_byte))
        return std::nullopt;
    // Printed as entropy prints it: the float widened to double.
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", digits,
                  static_cast<double>(stretch.result.bits_per_byte));
    return text;
}

// The unnamed int is the decimals that a text function must accept to fit record_field's pointer;
// a whole percentage has no use for it.
std::optional<std::string> saving_text(const measured_stretch &stretch, int)
{
    // No bytes, no code to save on: no figure, as for the entropy.
    if (std::isnan(stretch.result.bits_per_byte))
        return std::nullopt;
    return std::to_string(improvement_percent(stretch.result.bits_per_byte));
}

// Serves two rows: a file's size and a block's length.
std::optional<std::string> size_text(const measured_stretch &stretch, int)
{
    return std::to_string(stretch.result.size);
}

std::optional<std::string> offset_text(const measured_stretch &stretch, int)
{
    return std::to_string(stretch.offset);
}

// One past the last byte: a run of 512 bytes at offset 4096 ends at 4608, its last byte being
// 4607.
std::optional<std::string> end_text(const measured_stretch &stretch, int)
{
    return std::to_string(stretch.offset + stretch.result.size);
}

std::optional<std::string> level_text(const measured_stretch &stretch, int)
{
    return std::string(stretch.level);
}

std::optional<std::string> name_text(const measured_stretch &stretch, int)
{
    return std::string(stretch.name);
}

// A figure with a fixed number of decimals, the same in every format.
std::optional<std::string> fixed(std::optional<double> figure, int decimals)
{
    if (!figure)
        return std::nullopt;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, *figure);
    return text;
}

// Gives a default byte_sums when the stretch carries none, so the callers need no null test. It is
// static because a reference to it is returned.
const byte_sums &sums_of(const measured_stretch &stretch)
{
    static const byte_sums none;
    return stretch.sums != nullptr ? *stretch.sums : none;
}

std::optional<std::string> chi2_text(const measured_stretch &stretch, int)
{
    return fixed(chi_square(stretch.table), 2);
}

std::optional<std::string> p_text(const measured_stretch &stretch, int)
{
    return fixed(chi_square_probability(stretch.table), 6);
}

std::optional<std::string> mean_text(const measured_stretch &stretch, int)
{
    return fixed(byte_mean(stretch.table), 4);
}

std::optional<std::string> serial_text(const measured_stretch &stretch, int)
{
    return fixed(serial_correlation(stretch.table, sums_of(stretch)), 6);
}

std::optional<std::string> pi_text(const measured_stretch &stretch, int)
{
    return fixed(monte_carlo_pi(sums_of(stretch)), 6);
}

std::optional<std::string> pi_error_text(const measured_stretch &stretch, int)
{
    return fixed(monte_carlo_pi_error(sums_of(stretch)), 2);
}

std::optional<std::string> distinct_text(const measured_stretch &stretch, int)
{
    if (stretch.result.size == 0)
        return std::nullopt;
    return std::to_string(distinct_values(stretch.table));
}

std::optional<std::string> counts_text(const measured_stretch &stretch, int)
{
    if (stretch.result.size == 0)
        return std::nullopt;
    std::string text;
    // The separator goes before each count but the first, so counts 3, 0, 1 read "3 0 1". Zeros
    // are written too, which keeps each byte value at its own position.
    for (const std::int64_t count : stretch.table)
        text += (text.empty() ? "" : " ") + std::to_string(count);
    return text;
}

constexpr unsigned in_files = kind_bit(record_kind::file);
constexpr unsigned in_blocks = kind_bit(record_kind::block);
constexpr unsigned in_runs = kind_bit(record_kind::run);
constexpr unsigned every_kind = in_files | in_blocks | in_runs;

// Row order is the order of a default tsv record, so path must stay last. Code below finds size,
// path and end by name, so a rename here must be made there too.
const record_field field_table[] = {
    {"entropy", "ENTROPY", every_kind, entropy_text, false, 2,
     "the entropy in bits per byte, with --digits decimals", true, no_sums},
    {"saving", "SAVING", every_kind, saving_text, false, 3,
     "the whole percentage an optimal code would save", true, no_sums},
    {"size", "SIZE", in_files, size_text, false, 1,
     "the file's size in bytes, or those --offset and --length measure", true, no_sums},
    {"offset", "OFFSET", in_blocks, offset_text, false, 1, "where the block starts", true, no_sums},
    {"length", "LENGTH", in_blocks, size_text, false, 1, "the block's length in bytes", true,
     no_sums},
    {"start", "START", in_runs, offset_text, false, 1, "where the run starts", true, no_sums},
    {"end", "END", in_runs, end_text, false, 1, "where the run ends, one past its last byte", true,
     no_sums},
    {"level", "LEVEL", in_runs, level_text, false, 1,
     "high or random for --regions' runs, low for --low-regions'", false, no_sums},
    {"chi2", "CHI2", every_kind, chi2_text, false, 4,
     "Pearson's chi-square of the byte counts against the uniform", false, no_sums},
    {"p", "P", every_kind, p_text, false, 4,
     "the probability that random bytes give a chi-square as large", false, no_sums},
    {"mean", "MEAN", every_kind, mean_text, false, 4, "the mean of the bytes", false, no_sums},
    {"serial", "SERIAL", every_kind, serial_text, false, 4,
     "the correlation of each byte with the next", false, serial_sums},
    {"pi", "PI", every_kind, pi_text, false, 4, "the Monte Carlo estimate of pi from 6-byte groups",
     false, pi_sums},
    {"pi_error", "PI_ERROR", every_kind, pi_error_text, false, 4, "its error in percent of pi",
     false, pi_sums},
    {"distinct", "DISTINCT", every_kind, distinct_text, false, 4,
     "the number of byte values that occur", false, no_sums},
    {"counts", "COUNTS", every_kind, counts_text, false, 4,
     "the count of each byte value, 0 to 255", false, no_sums},
    {"path", "NAME", every_kind, name_text, true, 0, "the file's name", true, no_sums},
};

bool carries(const record_field &field, record_kind kind)
{
    return (field.kinds & kind_bit(kind)) != 0;
}

// The columns of the default fields that kind's records carry and other's
// do not.
std::string columns_only_in(record_kind kind, record_kind other)
{
    // For a block against a file this gives OFFSET and LENGTH, for a file against a block SIZE.
    // LEVEL is not among a run's columns, being no default.
    std::string text;
    for (const record_field &field : field_table) {
        if (!field.by_default || !carries(field, kind) || carries(field, other))
            continue;
        if (!text.empty())
            text += "<TAB>";
        text += field.column;
    }
    return text;
}

// The words laid out in lines of no more than 79 characters.
std::string filled(std::string_view words)
{
    constexpr std::size_t width = 79;
    std::string text;
    std::size_t line_start = 0;
    while (!words.empty()) {
        const std::size_t space = words.find(' ');
        const std::string_view word = words.substr(0, space);
        words = space == std::string_view::npos ? std::string_view() : words.substr(space + 1);
        // The 1 counts the space before the word: a line of 74 takes a word of 4, reaching 79, but
        // a word of 5 would make 80 and starts a new line. A word longer than the width gets a
        // line of its own, uncut, as breaking needs a line already begun.
        if (text.size() > line_start && text.size() - line_start + 1 + word.size() > width) {
            text += '\n';
            line_start = text.size();
        } else if (text.size() > line_start) {
            text += ' ';
        }
        text += word;
    }
    return text + '\n';
}

} // namespace

const record_field *field_named(std::string_view name)
{
    for (const record_field &field : field_table)
        if (field.name == name)
            return &field;
    return nullptr;
}

std::span<const record_field> record_fields()
{
    return field_table;
}

std::vector<const record_field *> fields_of(record_kind kind)
{
    std::vector<const record_field *> carried;
    for (const record_field &field : field_table)
        if (field.by_default && carries(field, kind))
            carried.push_back(&field);
    return carried;
}

// fields is rebuilt from scratch; after a false return it holds just the fields accepted before
// the refused one.
bool fields_for(record_kind kind, const std::vector<const record_field *> &chosen,
                std::vector<const record_field *> *fields, std::string *problem)
{
    fields->clear();
    for (const record_field *field : chosen) {
        // The path is skipped wherever the list puts it and added once after the loop.
        if (field->is_name)
            continue;
        // No block or run carries size itself, so the defaults that a file's records lack take its
        // place here, at its position in the list. Going through fields_of limits them to
        // defaults, which keeps level out of a run's.
        if (field == field_named("size") && kind != record_kind::file) {
            for (const record_field *stand_in : fields_of(kind))
                if (!carries(*stand_in, record_kind::file))
                    fields->push_back(stand_in);
            continue;
        }
        if (!carries(*field, kind)) {
            // Indexed by record_kind, so the order must follow the enumerators: offset asked of a
            // file gives "field 'offset' is not in a file's record".
            static constexpr const char *records[] = {"file's", "block's", "run's"};
            *problem = std::string("field '") + field->name + "' is not in a " +
                       records[static_cast<std::size_t>(kind)] + " record";
            return false;
        }
        fields->push_back(field);
    }
    fields->push_back(field_named("path"));
    return true;
}

// ORs the rows' bits: serial with pi asks for both serial_sums and pi_sums, and fields that need
// none leave no_sums.
unsigned sums_needed(const std::vector<const record_field *> &fields)
{
    unsigned needed = no_sums;
    for (const record_field *field : fields)
        needed |= field->sums;
    return needed;
}

bool parse_field_list(std::string_view list, std::vector<const record_field *> *chosen,
                      std::string *problem)
{
    chosen->clear();
    if (list.empty()) {
        *problem = "no field named";
        return false;
    }
    for (;;) {
        const std::size_t comma = list.find(',');
        // With no comma left, npos makes substr take the whole rest. A trailing comma, as in
        // "size,", leaves an empty name for the next round, which no row has, so it is refused as
        // unknown.
        const std::string_view name = list.substr(0, comma);
        const record_field *known = field_named(name);
        if (known == nullptr) {
            *problem = "unknown field '" + std::string(name) + "'";
            return false;
        }
        if (std::find(chosen->begin(), chosen->end(), known) != chosen->end()) {
            *problem = "field '" + std::string(name) + "' given twice";
            return false;
        }
        chosen->push_back(known);
        if (comma == std::string_view::npos)
            return true;
        list.remove_prefix(comma + 1);
    }
}

std::string field_descriptions()
{
    // The widest names have 8 characters, so each help text starts after 12: p is followed by 9
    // spaces.
    std::size_t widest = 0;
    for (const record_field &field : field_table)
        widest = std::max(widest, std::string_view(field.name).size());
    std::string text;
    for (const record_field &field : field_table) {
        const std::string name = field.name;
        text += "  " + name + std::string(widest - name.size() + 2, ' ') + field.help + '\n';
    }
    return text;
}

// Just the connecting words are fixed here; the columns come from the table, a file's being
// ENTROPY, SAVING, SIZE and NAME. They are joined without spaces, and filled breaks lines at
// spaces alone, so a list of columns is never split.
std::string record_layout_text()
{
    std::string file_columns;
    for (const record_field *field : fields_of(record_kind::file))
        file_columns += (file_columns.empty() ? "" : "<TAB>") + std::string(field->column);
    const char *run_end = field_named("end")->column;
    return filled("A tsv record is " + file_columns + "; a block's holds " +
                  columns_only_in(record_kind::block, record_kind::file) + " in place of " +
                  columns_only_in(record_kind::file, record_kind::block) + ", a run's " +
                  columns_only_in(record_kind::run, record_kind::file) + ", " + run_end +
                  " one past it.");
}
