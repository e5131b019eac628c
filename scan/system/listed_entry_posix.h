// What both POSIX listings tell of an entry: its kind by its mode, or by
// the type the listing gives.
#ifndef ENTROPY_SCAN_LISTED_ENTRY_POSIX_H
#define ENTROPY_SCAN_LISTED_ENTRY_POSIX_H

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "file_system.h"

inline entry_hint hint_of(mode_t mode)
{
    if (S_ISREG(mode))
        return entry_hint::regular;
    if (S_ISDIR(mode))
        return entry_hint::directory;
    return entry_hint::other;
}

// The listing's type where the file system gives it; else the entry's own
// status, which does not follow a symbolic link.
inline entry_hint hint_of(int directory, const char *name, unsigned char type)
{
    switch (type) {
    case DT_REG:
        return entry_hint::regular;
    case DT_DIR:
        return entry_hint::directory;
    case DT_UNKNOWN:
        break;
    default:
        return entry_hint::other;
    }
    struct stat status;
    if (fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return entry_hint::unknown;
    return hint_of(status.st_mode);
}

// Whether name is "." or "..".
inline bool is_dot_or_dot_dot(const char *name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

#endif
