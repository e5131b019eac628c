// The advice on reading on Linux: read ahead, in order, now.
#include "file_system.h"

#include <fcntl.h>

void expect_reading(system_handle handle, std::int64_t offset, std::int64_t length)
{
    const int fd = static_cast<int>(handle.value);
    posix_fadvise(fd, static_cast<off_t>(offset), static_cast<off_t>(length),
                  POSIX_FADV_SEQUENTIAL);
    posix_fadvise(fd, static_cast<off_t>(offset), static_cast<off_t>(length), POSIX_FADV_WILLNEED);
}
