// POSIX systems: the streams carry bytes unchanged already, and a terminal
// takes the UTF-8 bytes.
#include "system.h"

void prepare_standard_streams()
{
    // A message is written in pieces, the name escaped byte by byte; line
    // buffering still sends it in one write, whole.
    std::setvbuf(stderr, nullptr, _IOLBF, BUFSIZ);
}

bool write_text(std::FILE *stream, std::string_view text)
{
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}
