// Windows: names and command lines are UTF-16, and names hold no control
// character, backslash or double quote; a message-mode pipe keeps a
// program's writes apart, and a file opened for reading only takes no
// bytes. Every program starts with its argv[0].
#include "system_facts.h"

bool names_hold_any_byte()
{
    return false;
}

bool arguments_hold_any_byte()
{
    return false;
}

bool system_counts_reads()
{
    return false;
}

bool system_counts_error_writes()
{
    return true;
}

bool starts_without_argument_vector()
{
    return false;
}

bool has_unwritable_output()
{
    return true;
}

bool has_linux_file_systems()
{
    return false;
}
