#include "bits_per_byte.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

bool all_digits(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

bool parse_bits_per_byte(std::string_view text, double *value)
{
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if ((whole.empty() && fraction.empty()) || !all_digits(whole) || !all_digits(fraction))
        return false;
    const std::size_t first = whole.find_first_not_of('0');
    const std::string_view units =
        first == std::string_view::npos ? std::string_view() : whole.substr(first);
    if (units.size() > 1 || units > "8")
        return false;
    if (units == "8" && fraction.find_first_not_of('0') != std::string_view::npos)
        return false;
    // Only digits and a point are left, which strtod reads alike in the C
    // locale, the program's own, and rounds correctly.
    *value = std::strtod(std::string(text).c_str(), nullptr);
    return true;
}
