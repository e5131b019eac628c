// Holding a stream's lock for a whole count and reading bytes under it: the
// C libraries of POSIX systems and of Windows name these calls differently.
#ifndef ENTROPY_STREAM_LOCK_H
#define ENTROPY_STREAM_LOCK_H

#include <cstdio>

#ifdef _WIN32
inline void lock_stream(std::FILE *stream)
{
    _lock_file(stream);
}

inline int getc_under_lock(std::FILE *stream)
{
    return _getc_nolock(stream);
}

inline void unlock_stream(std::FILE *stream)
{
    _unlock_file(stream);
}
#else
inline void lock_stream(std::FILE *stream)
{
    flockfile(stream);
}

inline int getc_under_lock(std::FILE *stream)
{
    return getc_unlocked(stream);
}

inline void unlock_stream(std::FILE *stream)
{
    funlockfile(stream);
}
#endif

#endif
