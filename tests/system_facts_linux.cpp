// Linux: /proc counts a process's calls to read and write, ptrace starts a
// program with no argument vector, and /dev/full takes no bytes.
#include "system_facts.h"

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
    return true;
}

bool system_counts_error_writes()
{
    return true;
}

bool starts_without_argument_vector()
{
    return true;
}

bool has_unwritable_output()
{
    return true;
}

bool has_linux_file_systems()
{
    return true;
}
