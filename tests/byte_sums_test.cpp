// The fast paths of the sums beside the byte counts, the products in fixed
// blocks and the groups two at a time, against the plain way, byte by byte,
// at every length and alignment around their blocks and at every join.
#include "byte_sums.h"
#include "circle_hits.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<unsigned char>;

constexpr unsigned all_sums = serial_sums | pi_sums;

// The sums worked out the plain way: each byte times the next, the last
// times the first, and each group's point compared with the circle.
struct plain_sums {
    wide_count products;
    std::int64_t groups;
    std::int64_t hits;
};

std::uint64_t plain_24(const unsigned char *from)
{
    return std::uint64_t{from[0]} << 16 | std::uint64_t{from[1]} << 8 | from[2];
}

std::int64_t plain_hits(const unsigned char *from, std::size_t groups)
{
    constexpr std::uint64_t radius = (std::uint64_t{1} << 24) - 1;
    std::int64_t hits = 0;
    for (std::size_t group = 0; group < groups; ++group) {
        const std::uint64_t x = plain_24(from + group * 6);
        const std::uint64_t y = plain_24(from + group * 6 + 3);
        if (x * x + y * y <= radius * radius)
            ++hits;
    }
    return hits;
}

plain_sums plain_sums_of(const unsigned char *from, std::size_t length)
{
    plain_sums sums{0, static_cast<std::int64_t>(length / 6), plain_hits(from, length / 6)};
    for (std::size_t i = 0; i < length; ++i)
        sums.products += unsigned{from[i]} * from[(i + 1) % length];
    return sums;
}

void expect_plain_sums(const byte_sums &sums, const bytes &data, const std::string &where)
{
    const plain_sums plain = plain_sums_of(data.data(), data.size());
    EXPECT_EQ(sums.circular_products(), plain.products) << where;
    EXPECT_EQ(sums.groups(), plain.groups) << where;
    EXPECT_EQ(sums.hits(), plain.hits) << where;
}

// Points on the circle and just beyond it, at both axes and across the
// diagonal, where a comparison off by one or a lost carry shows.
bytes circle_edge(std::size_t length)
{
    const bytes groups[] = {
        {0xff, 0xff, 0xff, 0x00, 0x00, 0x00}, // x = 2^24 - 1, y = 0: on it
        {0xff, 0xff, 0xff, 0x00, 0x00, 0x01}, // just beyond
        {0x00, 0x00, 0x00, 0xff, 0xff, 0xff}, // on it
        {0x00, 0x00, 0x01, 0xff, 0xff, 0xff}, // just beyond
        {0xb5, 0x04, 0xf3, 0xb5, 0x04, 0xf3}, // about r / sqrt 2 each: within
        {0xb5, 0x04, 0xf4, 0xb5, 0x04, 0xf4}, // beyond
        {0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, // the corner
        {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, // the centre
    };
    bytes data;
    for (std::size_t i = 0; data.size() < length; ++i) {
        const bytes &group = groups[(i * 5 + i / 8) % 8];
        data.insert(data.end(), group.begin(), group.end());
    }
    data.resize(length);
    return data;
}

// Pseudo-random bytes with runs of 0 and of 255 between.
bytes mixed(std::size_t length)
{
    bytes data(length);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < length; ++i) {
        state = state * 1103515245U + 12345U;
        const unsigned char drawn = static_cast<unsigned char>(state >> 23);
        data[i] = i % 97 < 11 ? 255 : i % 89 < 7 ? 0 : drawn;
    }
    return data;
}

struct sums_case {
    const char *name;
    bytes (*fill)(std::size_t length);
};

void PrintTo(const sums_case &c, std::ostream *out)
{
    *out << c.name;
}

const sums_case sums_cases[] = {
    {"zeros", [](std::size_t length) { return bytes(length, 0); }},
    {"all_255", [](std::size_t length) { return bytes(length, 255); }},
    {"circle_edge", circle_edge},
    {"mixed", mixed},
};

class FastSums : public testing::TestWithParam<sums_case> {};

// Every count of groups, from every alignment of the first to 16 bytes,
// so that pairs, a last group alone and reads of 8 bytes for 6 all meet
// the stretch's end.
TEST_P(FastSums, HitsAsThePlainWayAtEveryCountAndAlignment)
{
    const bytes data = GetParam().fill(16 + 40 * 6);
    for (std::size_t start = 0; start < 16; ++start)
        for (std::size_t groups = 0; groups <= 40; ++groups) {
            // A copy of the exact size, so that a read past it is seen by
            // the sanitizers.
            const bytes stretch(data.begin() + static_cast<std::ptrdiff_t>(start),
                                data.begin() + static_cast<std::ptrdiff_t>(start + groups * 6));
            const std::int64_t plain = plain_hits(stretch.data(), groups);
            const std::string where =
                "from " + std::to_string(start) + ", " + std::to_string(groups) + " groups";
            EXPECT_EQ(circle_hits(stretch.data(), groups), plain) << where;
            EXPECT_EQ(circle_hits_plain(stretch.data(), groups), plain) << where;
        }
}

// Every length to past two blocks of products, and those about the
// 32-bit sums' chunk, read at once.
TEST_P(FastSums, AsThePlainWayAtEveryLengthAroundTheBlocks)
{
    std::vector<std::size_t> lengths;
    for (std::size_t length = 0; length <= 530; ++length)
        lengths.push_back(length);
    for (const std::size_t around : {std::size_t{1} << 16, (std::size_t{1} << 17) + 1})
        for (std::size_t length = around - 258; length <= around + 258; length += 43)
            lengths.push_back(length);
    for (const std::size_t length : lengths) {
        const bytes data = GetParam().fill(length);
        byte_sums sums(all_sums, 0);
        sums.add(data.data(), data.size());
        expect_plain_sums(sums, data, std::to_string(length) + " bytes");
    }
}

// Two parts read apart, cut at every offset of a stretch longer than a
// block of products, joined.
TEST_P(FastSums, AsThePlainWayJoinedAtEveryCut)
{
    const bytes data = GetParam().fill(300);
    for (std::size_t cut = 0; cut <= data.size(); ++cut) {
        byte_sums joined(all_sums, 0);
        joined.add(data.data(), cut);
        byte_sums rest(all_sums, static_cast<std::int64_t>(cut));
        rest.add(data.data() + cut, data.size() - cut);
        joined.join(rest);
        expect_plain_sums(joined, data, "cut at " + std::to_string(cut));
    }
}

INSTANTIATE_TEST_SUITE_P(Bytes, FastSums, testing::ValuesIn(sums_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

} // namespace
