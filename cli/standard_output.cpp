#include "standard_output.h"

#include <cstdio>

// A full disk must not pass for success. Some C libraries' fclose hides a
// failed flush, so the flush is its own step.
bool close_standard_output()
{
    return std::fflush(stdout) == 0 && std::fclose(stdout) == 0;
}
