#include "open_file_budget.h"

#include <algorithm>

open_file_budget split_open_files(std::size_t limit)
{
    const std::size_t spare = limit > reserved_open_files ? limit - reserved_open_files : 0;
    // A quarter to the walk, the rest to the files, two each.
    std::size_t handles = std::clamp<std::size_t>(spare / 4, 2, most_directory_handles);
    const std::size_t left = spare > handles + 1 ? spare - handles - 1 : 0;
    const std::size_t files = std::min(left / 2, most_files_in_flight);
    if (files >= 2)
        return {handles, files};
    // One file at a time, which the walk never overlaps.
    handles = std::clamp<std::size_t>(spare > 1 ? spare - 1 : 0, 2, most_directory_handles);
    return {handles, 1};
}
