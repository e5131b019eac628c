// A read-only stream over functions of the caller's, as the C library lets
// one be made: fopencookie on glibc and musl, funopen on macOS and the BSDs.
#ifndef ENTROPY_TESTS_COOKIE_STREAM_H
#define ENTROPY_TESTS_COOKIE_STREAM_H

#include <sys/types.h>

#include <cstddef>
#include <cstdio>

struct cookie_reader {
    // Fills buffer with up to size bytes and returns how many, 0 at the end,
    // or -1 with errno set.
    ssize_t (*read)(void *cookie, char *buffer, std::size_t size);
    // Frees the cookie when the stream closes.
    int (*close)(void *cookie);
};

// nullptr if the stream could not be made; the cookie is then the caller's.
std::FILE *open_cookie_stream(void *cookie, cookie_reader reader);

#endif
