// POSIX systems: the streams carry bytes unchanged already, and a terminal
// takes the UTF-8 bytes.
#include "system.h"

void prepare_standard_streams()
{
    // A message is written in pieces, the name escaped byte by byte; line
    // buffering still sends it in one write, whole, where the buffer holds
    // it. Given no buffer, glibc takes the file's block size, often 4 KiB,
    // whatever size is asked for: this one is as large as Windows gets.
    static char message_buffer[8192];
    std::setvbuf(stderr, message_buffer, _IOLBF, sizeof message_buffer);
}

bool write_text(std::FILE *stream, std::string_view text)
{
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}
