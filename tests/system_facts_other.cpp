// POSIX systems other than Linux (macOS, the BSDs): names and arguments of
// bytes, but no count of a process's calls, no start without an argument
// vector, and /dev/full only where the system has one (macOS has none).
#include "system_facts.h"

#include <unistd.h>

bool names_hold_any_byte()
{
    return true;
}

bool arguments_hold_any_byte()
{
    return true;
}

bool system_counts_reads()
{
    return false;
}

bool system_counts_error_writes()
{
    return false;
}

bool starts_without_argument_vector()
{
    return false;
}

bool has_unwritable_output()
{
    return access("/dev/full", W_OK) == 0;
}

bool has_linux_file_systems()
{
    return false;
}
