/*
 * Turns a file's entropy and size into one tsv, csv or json record, and tests the entropy against
 * the bounds. The tsv and csv records share figures, which leaves only the name and the line's end
 * to append, while json builds its object itself. Names pass through shown_text first, except in
 * NUL-terminated records, which carry them raw.
 */
#include "records.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "improvement.h"
#include "messages.h"

namespace {

// The entropy with the digits asked for, printed as entropy prints it:
// the float widened to double. An empty file's NaN prints as "nan".
std::string entropy_figure(int digits, float bits_per_byte)
{
    // snprintf cuts the text at 31 characters, so a figure with one digit before the point keeps
    // up to 29 decimals.
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", digits, static_cast<double>(bits_per_byte));
    return text;
}

std::string figures(const scan_settings &settings, const entropy_result &result,
                    std::string_view separator)
{
    std::string text = entropy_figure(settings.digits, result.bits_per_byte);
    text += separator;
    text += std::to_string(improvement_percent(result.bits_per_byte));
    text += separator;
    text += std::to_string(result.size);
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
        // A quote inside is doubled: a"b becomes "a""b".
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
        // Where char is signed, a byte from 0x80 on is negative and would pass the test below
        // 0x20, escaping the bytes of UTF-8 text.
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

} // namespace

std::string records_header(const scan_settings &settings)
{
    return settings.format == record_format::csv ? "entropy,saving,size,path\r\n" : "";
}

std::string format_record(const scan_settings &settings, const std::string &name,
                          const entropy_result &result)
{
    switch (settings.format) {
    case record_format::tsv:
        // The NUL is appended as a char: as the string literal "\0" it would count as empty and
        // add nothing.
        if (settings.null_terminated)
            return figures(settings, result, "\t") + name + '\0';
        return figures(settings, result, "\t") + shown_text(name) + '\n';
    case record_format::csv:
        return figures(settings, result, ",") + csv_field(shown_text(name)) + "\r\n";
    case record_format::json:
        break;
    }
    // JSON has no NaN, so an empty file's entropy is written as null.
    const bool empty = std::isnan(result.bits_per_byte);
    return "{\"path\":" + json_string(shown_text(name)) +
           ",\"size\":" + std::to_string(result.size) + ",\"entropy\":" +
           (empty ? std::string("null") : entropy_figure(settings.digits, result.bits_per_byte)) +
           ",\"saving\":" + std::to_string(improvement_percent(result.bits_per_byte)) + "}\n";
}

bool within_bounds(const scan_settings &settings, const entropy_result &result)
{
    // Every comparison with NaN is false, so without this return an empty file would fail even the
    // infinite default bounds.
    if (!settings.bounded)
        return true;
    const double value = result.bits_per_byte;
    return settings.minimum <= value && value <= settings.maximum;
}
