// How many columns of a terminal a character takes, from its UTF-8 alone,
// as glibc's wcwidth gives them in a UTF-8 locale: the program never calls
// setlocale, so the C library's own answer is not at hand.
#ifndef ENTROPY_SCAN_DISPLAY_WIDTH_H
#define ENTROPY_SCAN_DISPLAY_WIDTH_H

#include <cstddef>
#include <string_view>

// The columns of one well-formed UTF-8 sequence that is no control
// character: 0 for a combining mark or another character of no width, 2
// for a wide one (CJK, Hangul, fullwidth forms, most emoji), 1 otherwise.
std::size_t display_columns(std::string_view sequence);

#endif
