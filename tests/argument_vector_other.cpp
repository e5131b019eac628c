// Systems without Linux's /proc/PID/stat: no program starts with no
// argument vector.
#include "argument_vector.h"

bool stop_at_start()
{
    return false;
}

bool drop_argument_vector(pid_t)
{
    return false;
}
