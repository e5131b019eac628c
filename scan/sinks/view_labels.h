// What the plot and the terminal chart write beside the figures: names as
// messages show them, cut to fit, and offsets in the unit that suits them.
#ifndef ENTROPY_SCAN_VIEW_LABELS_H
#define ENTROPY_SCAN_VIEW_LABELS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// How the length of a shown name is counted: in characters, an escape such
// as \001 one, or in a terminal's columns, an escape one for each of its
// bytes (a character of several bytes is taken as one column wide).
enum class name_length { characters, columns };

// The name as show_name shows it, its last characters only when it is
// longer than most, after an ellipsis: the end of a path tells files
// apart. An escape is never cut. With most 0, nothing.
std::string shown_name_ending(std::string_view name, std::size_t most,
                              name_length counted = name_length::characters);

// The unit of 1024^power bytes, B, KiB, MiB or GiB, that suits offsets up
// to largest: the largest that is not more than largest.
struct byte_unit {
    std::int64_t bytes;
    const char *name;
};
byte_unit unit_for(std::int64_t largest);

// size in that unit, with one decimal past B: "512 B", "1.5 MiB".
std::string size_label(std::int64_t size);

// A mark on the axis of offsets, and its label in the axis's unit.
struct offset_tick {
    double offset;
    std::string label;
};

// Marks from 0 up to largest in unit_for(largest), at the smallest round
// step, 1, 2 or 5 times a power of ten, that takes no more than most_ticks
// steps to reach largest; in B, a whole number of bytes. largest 0 is taken
// as 1.
std::vector<offset_tick> offset_ticks(std::int64_t largest, int most_ticks);

#endif
