// How the open files that the system allows are shared between the walk's
// directory handles and the window of files in flight, so that no open
// fails for want of a descriptor.
#ifndef ENTROPY_SCAN_OPEN_FILE_BUDGET_H
#define ENTROPY_SCAN_OPEN_FILE_BUDGET_H

#include <cstddef>

// The most each side takes, however many files may be open.
inline constexpr std::size_t most_directory_handles = 64;
inline constexpr std::size_t most_files_in_flight = 1024;

// Held beside them: the three standard streams and the plot's file.
inline constexpr std::size_t reserved_open_files = 4;

struct open_file_budget {
    std::size_t directory_handles; // the walk's, at least 2: the root and the deepest
    std::size_t files_in_flight;   // at least 1
};

// The split for limit open files at once. The walk holds its handles and
// one more as it opens the next; a file in flight holds its directory's
// handle until its own is open, then that alone, and both for a moment:
// two each. With one file in flight the walk waits for it, and that file's
// directory is the walk's deepest, so one more is enough. Below 7 files,
// too few for the least of each, the least is given all the same.
open_file_budget split_open_files(std::size_t limit);

#endif
