// How a message shows a file name. A name is outside input: written raw, a
// newline would split the message and an escape sequence would drive the
// terminal.
#ifndef ENTROPY_SHOWN_NAME_H
#define ENTROPY_SHOWN_NAME_H

#include <cstddef>
#include <string_view>

// The length of the well-formed UTF-8 sequence at the start of bytes, or 0
// where none starts there: overlong forms, surrogates, values past U+10FFFF
// and sequences cut short are not well formed.
std::size_t utf8_sequence_length(std::string_view bytes);

// Whether the well-formed sequence is a control character: C0, DEL or C1.
bool is_control_character(std::string_view sequence);

// Passes name to write(std::string_view) piece by piece, as a message shows
// it: each byte of a control character and each byte that is not part of
// well-formed UTF-8 as a backslash and three octal digits, a backslash as
// two, and every other byte as it is. The shown form reads back to one name
// only, and depends on the bytes alone, whatever the locale. Bytes shown as
// they are leave together, as one piece: a console is written a piece at a
// time.
template <typename Write> void show_name(std::string_view name, Write write)
{
    std::size_t plain = 0; // bytes at the start of name shown as they are
    while (plain < name.size()) {
        const std::string_view rest = name.substr(plain);
        const std::size_t length = utf8_sequence_length(rest);
        const std::string_view piece = rest.substr(0, length == 0 ? 1 : length);
        if (length != 0 && !is_control_character(piece) && piece != "\\") {
            plain += piece.size();
            continue;
        }
        if (plain != 0)
            write(name.substr(0, plain));
        if (piece == "\\") {
            write(std::string_view("\\\\"));
        } else {
            for (const char byte : piece) {
                const auto value = static_cast<unsigned char>(byte);
                const char octal[] = {'\\', static_cast<char>('0' + (value >> 6)),
                                      static_cast<char>('0' + ((value >> 3) & 7)),
                                      static_cast<char>('0' + (value & 7))};
                write(std::string_view(octal, sizeof octal));
            }
        }
        name.remove_prefix(plain + piece.size());
        plain = 0;
    }
    if (!name.empty())
        write(name);
}

#endif
