// Where the C library has fopencookie: glibc and musl.
#include "cookie_stream.h"

std::FILE *open_cookie_stream(void *cookie, cookie_reader reader)
{
    return fopencookie(cookie, "r", {reader.read, nullptr, nullptr, reader.close});
}
