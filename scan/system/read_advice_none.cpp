// Systems without posix_fadvise: their own read-ahead alone.
#include "file_system.h"

void expect_reading(system_handle, std::int64_t, std::int64_t) {}
