// Windows: text mode would write each \n as \r\n, so the standard streams
// are put in binary mode. A console shows bytes through its own code page
// (437, 850, ...), which turns UTF-8 "é" into "├⌐", so text for a console
// goes to it as UTF-16 through WriteConsoleW; redirected, it stays bytes.
#include "system.h"

#include <windows.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <io.h>

namespace {

// The console behind stream, or nullptr where stream is a file, a pipe or
// the NUL device: only a console handle has a console mode.
HANDLE console_of(std::FILE *stream)
{
    const std::intptr_t os_handle = _get_osfhandle(_fileno(stream));
    if (os_handle == -1)
        return nullptr;
    const auto handle = reinterpret_cast<HANDLE>(os_handle);
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) ? handle : nullptr;
}

// Text goes to a console in pieces of at most this many bytes, each
// converted into a buffer on the stack: n bytes of UTF-8 never make more
// than n UTF-16 units.
constexpr std::size_t piece_bytes = 1024;

// A piece of at most piece_bytes that ends before a UTF-8 lead byte or at
// the end of text, so that no character is split: a sequence has at most
// three continuation bytes.
std::size_t piece_length(std::string_view text)
{
    if (text.size() <= piece_bytes)
        return text.size();
    std::size_t length = piece_bytes;
    for (int back = 0; back < 3 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80;
         ++back)
        --length;
    return length;
}

bool write_console(HANDLE console, std::string_view text)
{
    wchar_t wide[piece_bytes];
    while (!text.empty()) {
        const std::size_t length = piece_length(text);
        // Bytes that are not well-formed UTF-8 show as U+FFFD.
        const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(length),
                                              wide, static_cast<int>(piece_bytes));
        for (int done = 0; done < units;) {
            DWORD written = 0;
            if (!WriteConsoleW(console, wide + done, static_cast<DWORD>(units - done), &written,
                               nullptr) ||
                written == 0)
                return false;
            done += static_cast<int>(written);
        }
        text.remove_prefix(length);
    }
    return true;
}

} // namespace

void prepare_standard_streams()
{
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // msvcrt has no line buffering (_IOLBF buffers fully) and a BUFSIZ of
    // 512: a buffer as large as glibc's sends a message, written in pieces,
    // in one write when the tool exits.
    static char message_buffer[8192];
    std::setvbuf(stderr, message_buffer, _IOFBF, sizeof message_buffer);
}

bool write_text(std::FILE *stream, std::string_view text)
{
    const HANDLE console = console_of(stream);
    if (console == nullptr)
        return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    // What the stream still holds must reach the console first.
    if (std::fflush(stream) != 0)
        return false;
    if (!write_console(console, text)) {
        // The console's reason is a Windows error code, which errno has no
        // name for.
        errno = EIO;
        return false;
    }
    return true;
}
