// POSIX systems: streams over memory and over read functions of the test's
// own, and a lock that can be tried.
#include "test_streams.h"

#include "cookie_stream.h"

#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

namespace {

// The cookie is a heap bool, false until the first call has given its bytes; every later call
// fails with EIO.
ssize_t read_then_fail(void *cookie, char *buffer, std::size_t size)
{
    auto *served = static_cast<bool *>(cookie);
    if (*served) {
        errno = EIO;
        return -1;
    }
    *served = true;
    // A buffer of 2 would get "ab", and the "c" would never follow.
    const std::size_t length = std::min<std::size_t>(size, 3);
    std::memcpy(buffer, "abc", length);
    return static_cast<ssize_t>(length);
}

int forget_served(void *cookie)
{
    delete static_cast<bool *>(cookie);
    return 0;
}

} // namespace

const int failed_read_error = EIO;

std::FILE *open_byte_stream(std::string &bytes)
{
    // The stream reads the string's own buffer, so the string must not reallocate while it is
    // open.
    return fmemopen(bytes.data(), bytes.size(), "r");
}

std::FILE *open_stream_failing_after_abc()
{
    auto *served = new bool(false);
    std::FILE *stream = open_cookie_stream(served, {read_then_fail, forget_served});
    // Without a stream, forget_served has nothing to run for, so the flag is freed here.
    if (stream == nullptr)
        delete served;
    return stream;
}

bool another_thread_can_lock(std::FILE *stream)
{
    int locked = -1;
    // A stream's lock is recursive: tried from the thread that holds it, it would succeed.
    std::thread([&] {
        locked = ftrylockfile(stream);
        if (locked == 0)
            funlockfile(stream);
    }).join();
    return locked == 0;
}
