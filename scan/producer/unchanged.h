// The check that a file read is the file that was opened, whole.
#ifndef ENTROPY_SCAN_UNCHANGED_H
#define ENTROPY_SCAN_UNCHANGED_H

#include <cstdint>

#include "entropy.h"
#include "walk.h"

// 0, or the error of a file whose size or time moved, or that gave other
// than the expected bytes, those its size holds of the range measured: it
// was not measured as any one state of it. A file read in parts (split) is
// also read past its end, which plain reads would have met. A file whose
// bytes all came in one read (read_at_once) is checked by their count
// alone.
int check_unchanged(const scan_item &item, const occurrence_table &table, std::int64_t expected,
                    bool split, bool read_at_once);

#endif
