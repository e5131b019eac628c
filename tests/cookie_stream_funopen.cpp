// Where the C library has funopen instead of fopencookie: macOS and the
// BSDs. Its functions take and return int sizes, and one cookie, which holds
// the caller's with its functions.
#include "cookie_stream.h"

namespace {

struct funopen_cookie {
    void *cookie;
    cookie_reader reader;
};

int read_through(void *cookie, char *buffer, int size)
{
    auto *c = static_cast<funopen_cookie *>(cookie);
    return static_cast<int>(c->reader.read(c->cookie, buffer, static_cast<std::size_t>(size)));
}

int close_through(void *cookie)
{
    auto *c = static_cast<funopen_cookie *>(cookie);
    const int closed = c->reader.close(c->cookie);
    delete c;
    return closed;
}

} // namespace

std::FILE *open_cookie_stream(void *cookie, cookie_reader reader)
{
    auto *c = new funopen_cookie{cookie, reader};
    std::FILE *stream = funopen(c, read_through, nullptr, nullptr, close_through);
    if (stream == nullptr)
        delete c;
    return stream;
}
