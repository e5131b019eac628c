// The fields of entropy-scan's records, one table: what each holds, which
// records carry it and its names. The formats, the csv header, the help's
// record layout and a list of fields by name all come from it.
#ifndef ENTROPY_SCAN_FIELDS_H
#define ENTROPY_SCAN_FIELDS_H

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "byte_sums.h"
#include "entropy.h"

// A record tells of a whole file, of one of its blocks or of a run of them.
enum class record_kind { file, block, run };

// The bytes a record tells of: result.size bytes of the file name from
// offset, 0 for a whole file.
struct measured_stretch {
    std::string_view name; // as given or walked
    std::int64_t offset;
    const occurrence_table &table;
    entropy_result result; // of table
    const byte_sums *sums; // of the same bytes, those the fields need
    // A run's: "high", "low" or "random", as the option that found it.
    std::string_view level = {};
};

// The kinds of record that carry a field, a bit for each.
constexpr unsigned kind_bit(record_kind kind)
{
    return 1U << static_cast<unsigned>(kind);
}

struct record_field {
    const char *name;   // as a list of fields names it, the csv header and json
    const char *column; // in the help's record layout
    unsigned kinds;     // kind_bit of each kind that carries it
    // Its text: a figure with digits decimals where it has decimals, or the
    // bytes of the file's name. None where there is no figure, as the
    // entropy and saving of no bytes: tsv and csv write an empty field,
    // json null.
    std::optional<std::string> (*text)(const measured_stretch &stretch, int digits);
    bool is_name; // each format shows and escapes the name its own way
    // json puts the name first and the entropy and saving last: fields of
    // a lower rank come before.
    int json_rank;
    const char *help; // what it holds, for --help and the manual page
    bool by_default;  // in a record when --fields does not say
    unsigned sums;    // the sum_bits its text needs
};

// Every field, in the order of a tsv record.
std::span<const record_field> record_fields();

// The fields of a kind's records by default, in the order of a tsv record.
std::vector<const record_field *> fields_of(record_kind kind);

// The fields of a kind's records from those a list chose, in its order:
// size stands for a block's offset and length and a run's start and end,
// and the path, always there, is last but in json. False, saying why in
// *problem, for a field that kind's records cannot carry.
bool fields_for(record_kind kind, const std::vector<const record_field *> &chosen,
                std::vector<const record_field *> *fields, std::string *problem);

// The field of that name, or null.
const record_field *field_named(std::string_view name);

// The sum_bits that the fields need.
unsigned sums_needed(const std::vector<const record_field *> &fields);

// The fields of the comma-separated list of their names, in its order.
// False, saying why in *problem, for an unknown name, one given twice, or
// an empty one.
bool parse_field_list(std::string_view list, std::vector<const record_field *> *fields,
                      std::string *problem);

// Each field's name and what it holds, a line each, for --help.
std::string field_descriptions();

// The help's lines that tell a tsv record's layout, of a file, a block and
// a run.
std::string record_layout_text();

#endif
