#include "circle_hits.h"

// Where there is no vector unit this knows: the plain way.
std::int64_t circle_hits(const unsigned char *bytes, std::size_t groups)
{
    return circle_hits_plain(bytes, groups);
}
