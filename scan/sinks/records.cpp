#include "records.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string_view>

#include "improvement.h"
#include "messages.h"

namespace {

// The entropy with the digits asked for, printed as entropy prints it:
// the float widened to double. An empty file's NaN prints as "nan".
std::string entropy_figure(int digits, float bits_per_byte)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", digits, static_cast<double>(bits_per_byte));
    return text;
}

// The figures a record holds between the saving and the name, named as the
// csv header and json name them: a file's size, a block's offset and
// length, a run's start and end.
struct field {
    const char *name;
    std::int64_t value;
};
using fields = std::initializer_list<field>;

std::string figures(const scan_settings &settings, const entropy_result &result, fields values,
                    std::string_view separator)
{
    std::string text = entropy_figure(settings.digits, result.bits_per_byte);
    text += separator;
    text += std::to_string(improvement_percent(result.bits_per_byte));
    for (const field &value : values) {
        text += separator;
        text += std::to_string(value.value);
    }
    text += separator;
    return text;
}

// A field quoted only where a reader could take it otherwise: a comma or a
// quote inside, or a space at either end that some readers trim.
std::string csv_field(const std::string &text)
{
    const bool quoted = text.find_first_of(",\"") != std::string::npos ||
                        (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quoted)
        return text;
    std::string field = "\"";
    for (const char c : text) {
        if (c == '"')
            field += '"';
        field += c;
    }
    return field + '"';
}

std::string json_string(const std::string &text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + '"';
}

// The record, in the format asked for, of the bytes that gave result.
std::string format_any_record(const scan_settings &settings, const std::string &name, fields values,
                              const entropy_result &result)
{
    switch (settings.format) {
    case record_format::tsv:
        if (settings.null_terminated)
            return figures(settings, result, values, "\t") + name + '\0';
        return figures(settings, result, values, "\t") + shown_text(name) + '\n';
    case record_format::csv:
        return figures(settings, result, values, ",") + csv_field(shown_text(name)) + "\r\n";
    case record_format::json:
        break;
    }
    const bool empty = std::isnan(result.bits_per_byte);
    std::string record = "{\"path\":" + json_string(shown_text(name));
    for (const field &value : values)
        record += ",\"" + std::string(value.name) + "\":" + std::to_string(value.value);
    return record + ",\"entropy\":" +
           (empty ? std::string("null") : entropy_figure(settings.digits, result.bits_per_byte)) +
           ",\"saving\":" + std::to_string(improvement_percent(result.bits_per_byte)) + "}\n";
}

} // namespace

std::string records_header(const scan_settings &settings)
{
    if (settings.format != record_format::csv || settings.chart)
        return "";
    if (settings.region_threshold)
        return "entropy,saving,start,end,path\r\n";
    if (settings.block_records)
        return "entropy,saving,offset,length,path\r\n";
    return "entropy,saving,size,path\r\n";
}

std::string format_record(const scan_settings &settings, const std::string &name,
                          const entropy_result &result)
{
    return format_any_record(settings, name, {{"size", result.size}}, result);
}

std::string format_block_record(const scan_settings &settings, const std::string &name,
                                std::int64_t offset, std::int64_t length,
                                const entropy_result &result)
{
    return format_any_record(settings, name, {{"offset", offset}, {"length", length}}, result);
}

std::string format_region_record(const scan_settings &settings, const std::string &name,
                                 std::int64_t start, std::int64_t end, const entropy_result &result)
{
    return format_any_record(settings, name, {{"start", start}, {"end", end}}, result);
}

bool within_bounds(const scan_settings &settings, const entropy_result &result)
{
    if (!settings.bounded)
        return true;
    const double value = result.bits_per_byte;
    return settings.minimum <= value && value <= settings.maximum;
}
