// The saving that the report states beside the entropy.
#ifndef ENTROPY_IMPROVEMENT_H
#define ENTROPY_IMPROVEMENT_H

#include <cstdint>

// The whole percentage of 8 bits per byte that a code spending exactly
// bits_per_byte would save. Truncated, not rounded: 87.5 gives 87. 0 for
// the NaN of an empty file.
std::int32_t improvement_percent(float bits_per_byte);

#endif
