#include "unchanged.h"

#include <cstddef>
#include <cstdint>

int check_unchanged(const scan_item &item, const occurrence_table &table, std::int64_t expected,
                    bool split, bool read_at_once)
{
    const file_status &before = item.status;
    int error = 0;
    std::int64_t read = 0;
    for (const std::int64_t count : table)
        read += count;
    // Bytes that came in one read, up to the end that the next read met,
    // are one state of the file: what a write did after it is no change to
    // them, and one before it shows in their count. The status is asked
    // again only of a file read in several.
    if (!read_at_once) {
        file_status after;
        error = query_status(item.file, &after);
        if (error == 0 && (after.size != before.size || after.modified != before.modified))
            error = file_changed;
    }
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
