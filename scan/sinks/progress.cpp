/*
 * Rewrites one terminal line in place: update draws it and sets shown_, which erase needs set
 * before it writes anything.
 */
#include "progress.h"

#include <cinttypes>
#include <cstdio>

#include "system.h"

progress_line::progress_line(bool terminal)
    : terminal_(terminal), start_(clock::now()), last_(start_)
{
}

void progress_line::update(std::int64_t files, std::int64_t bytes)
{
    if (!terminal_)
        return;
    const clock::time_point now = clock::now();
    // The first test also keeps seconds at 1 or more, so the rate below never divides by zero.
    if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(250))
        return;
    last_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double mebibytes = static_cast<double>(bytes) / (1 << 20);
    char line[128];
    const int length =
        std::snprintf(line, sizeof line, "\r%" PRId64 " files, %.0f MiB, %.0f MiB/s\033[K", files,
                      mebibytes, mebibytes / seconds);
    // snprintf returns the length it wanted, so a line cut short is not shown.
    if (length > 0 && static_cast<std::size_t>(length) < sizeof line) {
        write_text(stderr, line);
        std::fflush(stderr);
        shown_ = true;
    }
}

void progress_line::erase()
{
    if (!shown_)
        return;
    write_text(stderr, "\r\033[K");
    std::fflush(stderr);
    shown_ = false;
}
