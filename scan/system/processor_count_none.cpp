// POSIX systems but Linux: the processors that the C++ library counts, as
// no affinity mask or quota of theirs was tried.
#include "file_system.h"

#include <thread>

unsigned processor_count()
{
    const unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : count;
}
