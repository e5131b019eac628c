#include "improvement.h"

#include <cmath>

std::int32_t improvement_percent(float bits_per_byte)
{
    // An empty file has no entropy and nothing to save.
    if (std::isnan(bits_per_byte))
        return 0;
    const float share = bits_per_byte / 8.0F;
    return static_cast<std::int32_t>(std::fmaf(-share, 100.0F, 100.0F));
}
