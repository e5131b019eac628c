#include "unchanged.h"

#include <cstddef>
#include <cstdint>

int check_unchanged(const scan_item &item, const occurrence_table &table, std::int64_t expected,
                    bool split)
{
    const file_status &before = item.status;
    file_status after;
    int error = query_status(item.file, &after);
    std::int64_t read = 0;
    for (const std::int64_t count : table)
        read += count;
    if (error == 0 && (after.size != before.size || after.modified != before.modified))
        error = file_changed;
    // A size of 0 is what /proc gives for files that do hold bytes, and a
    // pseudo file system's sizes are no byte counts: the bytes read are the
    // file.
    if (error == 0 && before.size != 0 && read != expected && !on_pseudo_file_system(item.file))
        error = file_changed;
    if (error == 0 && split) {
        unsigned char beyond;
        std::size_t length = 0;
        error = read_at(item.file, before.size, &beyond, 1, &length);
        if (error == 0 && length != 0)
            error = file_changed;
    }
    return error;
}
