// POSIX systems: descriptors, and every name opened relative to its
// directory's descriptor, so that no path is looked up twice.
#include "file_system.h"
#include "listed_entry_posix.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

int descriptor(system_handle handle)
{
    return static_cast<int>(handle.value);
}

// The descriptor as a handle, or errno when the call that gave it failed.
int take(int fd, system_handle *handle)
{
    // Must come straight after the call that gave fd, before anything else can change errno.
    if (fd < 0)
        return errno;
    handle->value = fd;
    return 0;
}

// The modification time's nanoseconds: st_mtim in POSIX, st_mtimespec on
// macOS.
template <typename Status>
auto modified_nanoseconds(const Status &status, int) -> decltype(status.st_mtim.tv_nsec)
{
    return status.st_mtim.tv_nsec;
}
// The return type drops the overload whose member the system lacks. Should both fit, the int
// argument 0 prefers the first.
template <typename Status>
auto modified_nanoseconds(const Status &status, long) -> decltype(status.st_mtimespec.tv_nsec)
{
    return status.st_mtimespec.tv_nsec;
}

} // namespace

void fill_closed_standard_descriptors()
{
    // The ascending order matters: open gives the lowest free number, so 0 must be filled before 1
    // is tried.
    for (const int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(standard, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free descriptor, which is this one, the lower being open.
        const int fd = open("/dev/null", standard == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        // If filling 0 failed, the open meant for 1 may land on 0; it is closed again, as its
        // access is wrong there.
        if (fd >= 0 && fd != standard)
            close(fd);
    }
}

int open_path(const std::string &path, system_handle *handle)
{
    // Opening a FIFO can wait for a writer, and a signal may interrupt that wait, hence the retry.
    int fd;
    do
        fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return take(fd, handle);
}

system_handle standard_input()
{
    return {STDIN_FILENO};
}

int open_entry(system_handle directory, const std::string &name, system_handle *handle)
{
    // O_NONBLOCK lets the open of a FIFO return without a writer. O_NOFOLLOW guards only the last
    // part of a path, which suffices as name is a single one.
    return take(openat(descriptor(directory), name.c_str(),
                       O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC),
                handle);
}

int open_directory_entry(system_handle directory, const std::string &name, system_handle *handle)
{
    // O_DIRECTORY refuses a FIFO or device with ENOTDIR, so there is no wait to avoid and
    // O_NONBLOCK is not needed.
    return take(openat(descriptor(directory), name.c_str(),
                       O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC),
                handle);
}

int query_status(system_handle handle, file_status *status)
{
    struct stat st;
    if (fstat(descriptor(handle), &st) != 0)
        return errno;
    const entry_hint kind = hint_of(st.st_mode);
    status->kind = kind == entry_hint::regular     ? file_kind::regular
                   : kind == entry_hint::directory ? file_kind::directory
                                                   : file_kind::other;
    status->size = kind == entry_hint::regular ? st.st_size : 0;
    status->device = st.st_dev;
    status->identity = st.st_ino;
    // Widened before the multiplication, so that it is done in 64 bits: 2 s and 5 ns give
    // 2000000005.
    status->modified = std::int64_t{st.st_mtime} * 1000000000 + modified_nanoseconds(st, 0);
    return 0;
}

int read_next(system_handle handle, unsigned char *buffer, std::size_t size, std::size_t *length)
{
    // Fewer bytes than size may arrive before the end of the file; only a length of 0 marks the
    // end. On an error *length is left as it was.
    ssize_t got;
    do
        got = read(descriptor(handle), buffer, size);
    while (got < 0 && errno == EINTR);
    if (got < 0)
        return errno;
    *length = static_cast<std::size_t>(got);
    return 0;
}

int read_at(system_handle handle, std::int64_t offset, unsigned char *buffer, std::size_t size,
            std::size_t *length)
{
    // pread takes its own offset, so threads sharing the descriptor do not disturb each other's
    // position.
    ssize_t got;
    do
        got = pread(descriptor(handle), buffer, size, static_cast<off_t>(offset));
    while (got < 0 && errno == EINTR);
    if (got < 0)
        return errno;
    *length = static_cast<std::size_t>(got);
    return 0;
}

void close_handle(system_handle handle)
{
    // Not retried on EINTR, unlike the reads: the number may already be free and given to another
    // thread's file.
    close(descriptor(handle));
}

bool error_is_terminal()
{
    return isatty(STDERR_FILENO) != 0;
}

bool output_is_terminal()
{
    return isatty(STDOUT_FILENO) != 0;
}

int terminal_width()
{
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0)
        return 0;
    // Also 0 when the terminal does not know its width.
    return size.ws_col;
}

std::size_t open_file_limit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return SIZE_MAX;
    // Compared in the widest type, so that a limit beyond size_t is capped and not cut to its low
    // bits.
    return static_cast<std::size_t>(std::min<std::uintmax_t>(limit.rlim_cur, SIZE_MAX));
}
