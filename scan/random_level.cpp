/*
 * Takes only text made of digits and at most one point, so that the signs, exponents, spaces and
 * "inf" that strtod would also read are refused before it runs.
 */
#include "random_level.h"

#include <algorithm>
#include <cstdlib>
#include <string>

bool parse_random_level(std::string_view text, double *level)
{
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    // A second point stays in fraction and fails there: "0.1.2" splits into "0" and "1.2". One
    // side may be empty, as in ".01", but not both.
    if ((whole.empty() && fraction.empty()) || !std::all_of(whole.begin(), whole.end(), digit) ||
        !std::all_of(fraction.begin(), fraction.end(), digit))
        return false;
    // Only digits and a point, which strtod reads alike in the C locale.
    const double value = std::strtod(std::string(text).c_str(), nullptr);
    if (!(value > 0 && value < 0.5))
        return false;
    *level = value;
    return true;
}
