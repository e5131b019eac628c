// entropy: how many bits of information each byte of a file carries.
#include <cerrno>
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "entropy.h"
#include "improvement.h"
#include "messages.h"
#include "standard_output.h"
#include "system.h"

int main(int argc, char *argv[])
{
    // With no name to go by, messages still need one.
    const char *prog = argc > 0 && argv[0][0] != '\0' ? argv[0] : "entropy";
    prepare_standard_streams();
    if (argc < 2) {
        report_usage(prog, "<filename>");
        return 1;
    }

    const char *path = argv[1];
    // On POSIX systems binary mode reads as text mode does; elsewhere text
    // mode would read CR LF as one byte and stop at the first 0x1A.
    std::FILE *stream = std::fopen(path, "rb");
    if (stream == nullptr) {
        report_failure(prog, path, std::strerror(errno));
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
        report_failure(prog, path, std::strerror(errno));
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
    // Status 0 promises the report arrived.
    if (!formatted || !write_text(stdout, {report, static_cast<std::size_t>(length)}) ||
        !close_standard_output()) {
        report_failure(prog, "standard output", std::strerror(errno));
        return 1;
    }
    return 0;
}
