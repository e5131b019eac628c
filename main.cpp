// entropy: how many bits of information each byte of a file carries.
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "entropy.h"

namespace {

// The length of the well-formed UTF-8 sequence that starts at s, or 0 where
// none does: overlong forms, surrogates and values past U+10FFFF are not
// well formed. A check stops at the first wrong byte, so it never reads past
// the terminating null.
std::size_t utf8_sequence_length(const unsigned char *s)
{
    if (s[0] < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char second_low = 0x80;
    unsigned char second_high = 0xBF;
    if (s[0] >= 0xC2 && s[0] <= 0xDF) {
        length = 2;
    } else if (s[0] >= 0xE0 && s[0] <= 0xEF) {
        length = 3;
        if (s[0] == 0xE0)
            second_low = 0xA0;
        else if (s[0] == 0xED)
            second_high = 0x9F;
    } else if (s[0] >= 0xF0 && s[0] <= 0xF4) {
        length = 4;
        if (s[0] == 0xF0)
            second_low = 0x90;
        else if (s[0] == 0xF4)
            second_high = 0x8F;
    } else {
        return 0;
    }
    if (s[1] < second_low || s[1] > second_high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (s[i] < 0x80 || s[i] > 0xBF)
            return 0;
    return length;
}

// A file name is outside input: written raw, a newline would split the
// message and an escape sequence would drive the terminal. Control characters
// (C0, DEL, C1) and bytes that are not well-formed UTF-8 are written as a
// backslash and three octal digits, a backslash as two, so the written form
// reads back to one name only. Every other byte is written as it is.
void write_name(std::FILE *stream, const char *name)
{
    const auto *s = reinterpret_cast<const unsigned char *>(name);
    while (*s != '\0') {
        const std::size_t length = utf8_sequence_length(s);
        const bool control = length == 0 || (length == 1 && (s[0] < 0x20 || s[0] == 0x7F)) ||
                             (length == 2 && s[0] == 0xC2 && s[1] <= 0x9F);
        const std::size_t taken = length == 0 ? 1 : length;
        if (control) {
            for (std::size_t i = 0; i < taken; ++i)
                std::fprintf(stream, "\\%03o", static_cast<unsigned>(s[i]));
        } else if (s[0] == '\\') {
            std::fputs("\\\\", stream);
        } else {
            std::fwrite(s, 1, taken, stream);
        }
        s += taken;
    }
}

// Every failure is reported as "prog: what: reason", reason from errno.
void report_failure(const char *prog, const char *what)
{
    const char *reason = std::strerror(errno);
    std::fprintf(stderr, "%s: ", prog);
    write_name(stderr, what);
    std::fprintf(stderr, ": %s\n", reason);
}

// The whole percentage of 8 bits per byte that a code spending exactly
// bits_per_byte would save. Truncated, not rounded: 87.5 gives 87.
std::int32_t improvement_percent(float bits_per_byte)
{
    // An empty file has no entropy and nothing to save.
    if (std::isnan(bits_per_byte))
        return 0;
    const float share = bits_per_byte / 8.0F;
    return static_cast<std::int32_t>(std::fmaf(-share, 100.0F, 100.0F));
}

} // namespace

int main(int argc, char *argv[])
{
    // With no name to go by, messages still need one.
    const char *prog = argc > 0 && argv[0][0] != '\0' ? argv[0] : "entropy";
    // A message is written in pieces, the name escaped byte by byte; line
    // buffering still sends it in one write, whole.
    std::setvbuf(stderr, nullptr, _IOLBF, BUFSIZ);
    if (argc < 2) {
        std::fprintf(stderr, "Usage: %s <filename>\n", prog);
        return 1;
    }

    const char *path = argv[1];
    std::FILE *stream = std::fopen(path, "r");
    if (stream == nullptr) {
        report_failure(prog, path);
        return 1;
    }
    occurrence_table table;
    count_occurrences(stream, &table);
    // A report of the bytes read before an error would pass for the file's.
    if (std::ferror(stream) != 0) {
        report_failure(prog, path);
        std::fclose(stream);
        return 1;
    }
    std::fclose(stream);

    const entropy_result result = entropy(&table);
    const bool written =
        std::printf("le fichier fait %" PRId64 " octets et a une entropie de %.2f bits par octet\n",
                    result.size, static_cast<double>(result.bits_per_byte)) >= 0 &&
        std::printf("Un codage optimal améliorerait le stockage de ce fichier de %" PRId32 " %%\n",
                    improvement_percent(result.bits_per_byte)) >= 0;
    // Status 0 promises the report arrived: a full disk must not pass for success.
    if (!written || std::fclose(stdout) != 0) {
        report_failure(prog, "standard output");
        return 1;
    }
    return 0;
}
