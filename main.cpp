// entropy: how many bits of information each byte of a file carries.
#include <cerrno>
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "entropy.h"
#include "improvement.h"
#include "shown_name.h"
#include "system.h"

namespace {

// Writes the pieces in turn; false if one could not be written.
bool write_pieces(std::FILE *stream, std::initializer_list<std::string_view> pieces)
{
    bool written = true;
    for (const std::string_view piece : pieces)
        written = write_text(stream, piece) && written;
    return written;
}

// Writes a name as messages show it. The program's name is outside input
// too: whoever starts the tool chooses its argv[0].
void write_name(std::string_view name)
{
    show_name(name, [](std::string_view piece) { write_text(stderr, piece); });
}

// Every failure is reported as "prog: what: reason", reason from errno.
void report_failure(const char *prog, const char *what)
{
    const char *reason = std::strerror(errno);
    write_name(prog);
    write_pieces(stderr, {": "});
    write_name(what);
    write_pieces(stderr, {": ", reason, "\n"});
}

} // namespace

int main(int argc, char *argv[])
{
    // With no name to go by, messages still need one.
    const char *prog = argc > 0 && argv[0][0] != '\0' ? argv[0] : "entropy";
    prepare_standard_streams();
    if (argc < 2) {
        write_pieces(stderr, {"Usage: "});
        write_name(prog);
        write_pieces(stderr, {" <filename>\n"});
        return 1;
    }

    const char *path = argv[1];
    // On POSIX systems binary mode reads as text mode does; elsewhere text
    // mode would read CR LF as one byte and stop at the first 0x1A.
    std::FILE *stream = std::fopen(path, "rb");
    if (stream == nullptr) {
        report_failure(prog, path);
        return 1;
    }
    // The default buffer is the file system's block size, often 4 KiB: a
    // larger one reads the file in a sixteenth of the calls. It lives here,
    // with the stream, until the stream is closed.
    char buffer[count_buffer_size];
    std::setvbuf(stream, buffer, _IOFBF, sizeof buffer);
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
    // The widest size and figures take under 200 bytes.
    char report[256];
    const int length = std::snprintf(
        report, sizeof report,
        "le fichier fait %" PRId64 " octets et a une entropie de %.2f bits par octet\n"
        "Un codage optimal améliorerait le stockage de ce fichier de %" PRId32 " %%\n",
        result.size, static_cast<double>(result.bits_per_byte),
        improvement_percent(result.bits_per_byte));
    const bool formatted = length > 0 && static_cast<std::size_t>(length) < sizeof report;
    // Status 0 promises the report arrived: a full disk must not pass for
    // success. Some C libraries' fclose hides a failed flush, so the flush
    // is its own step.
    if (!formatted || !write_text(stdout, {report, static_cast<std::size_t>(length)}) ||
        std::fflush(stdout) != 0 || std::fclose(stdout) != 0) {
        report_failure(prog, "standard output");
        return 1;
    }
    return 0;
}
