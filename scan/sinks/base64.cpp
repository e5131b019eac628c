/*
 * Encodes three bytes at a time as four digits of six bits, the highest bits first.
 */
#include "base64.h"

std::string base64(std::string_view bytes)
{
    static constexpr char digits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t taken = bytes.size() - i < 3 ? bytes.size() - i : 3;
        unsigned long group = 0;
        for (std::size_t j = 0; j < 3; ++j)
            group = group << 8 | (j < taken ? static_cast<unsigned char>(bytes[i + j]) : 0U);
        // A group of n bytes gives n + 1 digits, then padding: "M" is 0x4D0000, digits 19 and 16,
        // hence "TQ==".
        for (std::size_t j = 0; j < 4; ++j)
            text += j <= taken ? digits[(group >> (18 - 6 * j)) & 63] : '=';
    }
    return text;
}
