// POSIX systems but Linux: no pseudo file system is told apart here, as
// none of theirs was tried.
#include "file_system.h"

bool on_pseudo_file_system(system_handle)
{
    return false;
}
