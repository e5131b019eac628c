/*
 * Gives walk.h's own failure codes their fixed texts and leaves other values to strerror.
 */
#include "failures.h"

#include <cstring>

#include "walk.h"

const char *failure_reason(int error)
{
    if (error == file_changed)
        return "file changed as it was read";
    if (error == directory_changed)
        return "directory changed as it was walked";
    return std::strerror(error);
}
