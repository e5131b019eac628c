#include "fields.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "improvement.h"

namespace {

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

std::optional<std::string> saving_text(const measured_stretch &stretch, int)
{
    // No bytes, no code to save on: no figure, as for the entropy.
    if (std::isnan(stretch.result.bits_per_byte))
        return std::nullopt;
    return std::to_string(improvement_percent(stretch.result.bits_per_byte));
}

std::optional<std::string> size_text(const measured_stretch &stretch, int)
{
    return std::to_string(stretch.result.size);
}

std::optional<std::string> offset_text(const measured_stretch &stretch, int)
{
    return std::to_string(stretch.offset);
}

std::optional<std::string> end_text(const measured_stretch &stretch, int)
{
    return std::to_string(stretch.offset + stretch.result.size);
}

std::optional<std::string> name_text(const measured_stretch &stretch, int)
{
    return std::string(stretch.name);
}

constexpr unsigned file = kind_bit(record_kind::file);
constexpr unsigned block = kind_bit(record_kind::block);
constexpr unsigned run = kind_bit(record_kind::run);
constexpr unsigned every_kind = file | block | run;

const record_field fields[] = {
    {"entropy", "ENTROPY", every_kind, entropy_text, false, 2,
     "the entropy in bits per byte, with --digits decimals"},
    {"saving", "SAVING", every_kind, saving_text, false, 3,
     "the whole percentage an optimal code would save"},
    {"size", "SIZE", file, size_text, false, 1, "the file's size in bytes"},
    {"offset", "OFFSET", block, offset_text, false, 1, "where the block starts"},
    {"length", "LENGTH", block, size_text, false, 1, "the block's length in bytes"},
    {"start", "START", run, offset_text, false, 1, "where the run starts"},
    {"end", "END", run, end_text, false, 1, "where the run ends, one past its last byte"},
    {"path", "NAME", every_kind, name_text, true, 0, "the file's name"},
};

bool carries(const record_field &field, record_kind kind)
{
    return (field.kinds & kind_bit(kind)) != 0;
}

// The columns of the fields that kind's records carry and other's do not.
std::string columns_only_in(record_kind kind, record_kind other)
{
    std::string text;
    for (const record_field &field : fields) {
        if (!carries(field, kind) || carries(field, other))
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

const record_field *find_field(std::string_view name)
{
    for (const record_field &field : fields)
        if (field.name == name)
            return &field;
    return nullptr;
}

} // namespace

std::span<const record_field> record_fields()
{
    return fields;
}

std::vector<const record_field *> fields_of(record_kind kind)
{
    std::vector<const record_field *> carried;
    for (const record_field &field : fields)
        if (carries(field, kind))
            carried.push_back(&field);
    return carried;
}

bool parse_field_list(std::string_view list, std::vector<const record_field *> *chosen,
                      std::string *problem)
{
    chosen->clear();
    for (;;) {
        const std::size_t comma = list.find(',');
        const std::string_view name = list.substr(0, comma);
        const record_field *known = find_field(name);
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
    std::size_t widest = 0;
    for (const record_field &field : fields)
        widest = std::max(widest, std::string_view(field.name).size());
    std::string text;
    for (const record_field &field : fields) {
        const std::string name = field.name;
        text += "  " + name + std::string(widest - name.size() + 2, ' ') + field.help + '\n';
    }
    return text;
}

std::string record_layout_text()
{
    std::string file_columns;
    for (const record_field *field : fields_of(record_kind::file))
        file_columns += (file_columns.empty() ? "" : "<TAB>") + std::string(field->column);
    const char *run_end = find_field("end")->column;
    return filled("A tsv record is " + file_columns + "; a block's holds " +
                  columns_only_in(record_kind::block, record_kind::file) + " in place of " +
                  columns_only_in(record_kind::file, record_kind::block) + ", a run's " +
                  columns_only_in(record_kind::run, record_kind::file) + ", " + run_end +
                  " one past it.");
}
