#include "view_labels.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "display_width.h"
#include "shown_name.h"

std::string shown_name_ending(std::string_view name, std::size_t most, name_length counted)
{
    std::string shown;
    show_name(name, [&](std::string_view piece) { shown += piece; });

    // Where each character of the shown form starts, and its length. That
    // form is UTF-8 throughout, and each of its backslashes starts an
    // escape: \\ or \ and three octal digits.
    struct character {
        std::size_t start;
        std::size_t length;
    };
    std::vector<character> characters;
    std::size_t length = 0;
    for (std::size_t at = 0; at < shown.size();) {
        const std::size_t bytes = shown[at] == '\\'
                                      ? (shown[at + 1] == '\\' ? std::size_t{2} : std::size_t{4})
                                      : utf8_sequence_length(std::string_view(shown).substr(at));
        // On a terminal an escape takes a column a byte, and a character
        // the columns it is drawn in.
        std::size_t counts = 1;
        if (counted == name_length::columns)
            counts = shown[at] == '\\' ? bytes
                                       : display_columns(std::string_view(shown).substr(at, bytes));
        characters.push_back({at, counts});
        length += counts;
        at += bytes;
    }
    if (length <= most)
        return shown;
    if (most == 0)
        return "";
    // The ellipsis takes the place of one character; the last characters
    // that fit in the rest follow it.
    std::size_t room = most - 1;
    std::size_t from = shown.size();
    for (auto last = characters.rbegin(); last != characters.rend() && last->length <= room;
         ++last) {
        room -= last->length;
        from = last->start;
    }
    return "\u2026" + shown.substr(from);
}

byte_unit unit_for(std::int64_t largest)
{
    static const byte_unit units[] = {
        {std::int64_t{1} << 30, "GiB"},
        {std::int64_t{1} << 20, "MiB"},
        {std::int64_t{1} << 10, "KiB"},
    };
    for (const byte_unit &unit : units)
        if (largest >= unit.bytes)
            return unit;
    return {1, "B"};
}

std::string size_label(std::int64_t size)
{
    const byte_unit unit = unit_for(size);
    char text[48];
    if (unit.bytes == 1)
        std::snprintf(text, sizeof text, "%" PRId64 " B", size);
    else
        std::snprintf(text, sizeof text, "%.1f %s",
                      static_cast<double>(size) / static_cast<double>(unit.bytes), unit.name);
    return text;
}

std::vector<offset_tick> offset_ticks(std::int64_t largest, int most_ticks)
{
    const std::int64_t end = std::max<std::int64_t>(largest, 1);
    const byte_unit unit = unit_for(end);
    const double span = static_cast<double>(end) / static_cast<double>(unit.bytes);

    // The step is mantissa times ten to the exponent. The logarithm may
    // miss by one just below a power of ten, where that power is the step.
    int exponent = static_cast<int>(std::floor(std::log10(span / most_ticks)));
    int mantissa = 10;
    for (const int candidate : {1, 2, 5}) {
        if (candidate * std::pow(10.0, exponent) * most_ticks >= span) {
            mantissa = candidate;
            break;
        }
    }
    if (mantissa == 10) {
        mantissa = 1;
        ++exponent;
    }
    if (unit.bytes == 1 && exponent < 0) {
        mantissa = 1;
        exponent = 0;
    }
    const double step = mantissa * std::pow(10.0, exponent);
    const int decimals = std::max(0, -exponent);

    std::vector<offset_tick> ticks;
    // A mark that lands on largest itself is kept, whatever the last bit
    // of i * step.
    for (int i = 0; i * step <= span + step * 1e-9; ++i) {
        char label[32];
        std::snprintf(label, sizeof label, "%.*f", decimals, i * step);
        ticks.push_back({i * step * static_cast<double>(unit.bytes), label});
    }
    return ticks;
}
