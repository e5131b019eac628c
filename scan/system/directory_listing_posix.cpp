// The listing of a directory through readdir, on POSIX systems other than
// Linux.
#include "file_system.h"
#include "listed_entry_posix.h"

#include <cerrno>
#include <dirent.h>
#include <unistd.h>

int list_directory(system_handle directory, std::vector<directory_entry> *entries)
{
    // closedir closes the descriptor it was given: it gets a copy, whose
    // position it shares.
    const int copy = dup(static_cast<int>(directory.value));
    if (copy < 0)
        return errno;
    DIR *stream = fdopendir(copy);
    if (stream == nullptr) {
        const int error = errno;
        close(copy);
        return error;
    }
    entries->clear();
    int error = 0;
    for (;;) {
        errno = 0;
        const dirent *entry = readdir(stream);
        if (entry == nullptr) {
            error = errno;
            break;
        }
        if (!is_dot_or_dot_dot(entry->d_name))
            entries->push_back({entry->d_name, hint_of(copy, entry->d_name, entry->d_type)});
    }
    closedir(stream);
    return error;
}
