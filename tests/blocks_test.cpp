#include "blocks.h"
#include "sample_parts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

struct block_size_case {
    const char *name;
    const char *text;
    bool accepted;
    std::int64_t bytes;
};

constexpr std::int64_t most_bytes = std::numeric_limits<std::int64_t>::max();

const block_size_case block_size_cases[] = {
    {"one_byte", "1", true, 1},
    {"bytes", "4096", true, 4096},
    {"leading_zero", "08", true, 8},
    {"kibibytes", "4K", true, 4096},
    {"kibibytes_long", "64KiB", true, 65536},
    {"mebibytes", "1M", true, 1 << 20},
    {"mebibytes_long", "2MiB", true, 2 << 20},
    {"gibibytes", "1G", true, std::int64_t{1} << 30},
    {"gibibytes_long", "3GiB", true, std::int64_t{3} << 30},
    {"largest_bytes", "9223372036854775807", true, most_bytes},
    {"largest_kibibytes", "9007199254740991K", true, most_bytes - 1023},
    {"largest_gibibytes", "8589934591G", true, most_bytes - ((std::int64_t{1} << 30) - 1)},
    {"bytes_overflow", "9223372036854775808", false, 0},
    {"many_digits", "100000000000000000000000", false, 0},
    {"kibibytes_overflow", "9007199254740992K", false, 0},
    {"gibibytes_overflow", "8589934592G", false, 0},
    {"empty", "", false, 0},
    {"zero", "0", false, 0},
    {"zero_kibibytes", "0K", false, 0},
    {"suffix_alone", "K", false, 0},
    {"minus", "-4K", false, 0},
    {"plus", "+4K", false, 0},
    {"space_before", " 4K", false, 0},
    {"space_after", "4K ", false, 0},
    {"space_between", "4 K", false, 0},
    // As dd and GNU coreutils read them: k is K, and a B after k, K, M or G
    // makes powers of 1000.
    {"kibibytes_lower_case", "4k", true, 4096},
    {"kilobytes", "4kB", true, 4000},
    {"kilobytes_upper_case", "4KB", true, 4000},
    {"megabytes", "3MB", true, 3000000},
    {"gigabytes", "2GB", true, 2000000000},
    {"largest_megabytes", "9223372036854MB", true, 9223372036854000000},
    {"largest_gigabytes", "9223372036GB", true, 9223372036000000000},
    {"megabytes_overflow", "9223372036855MB", false, 0},
    {"gigabytes_overflow", "9223372037GB", false, 0},
    {"zero_kilobytes", "0kB", false, 0},
    {"kibibytes_lower_case_long", "4kiB", false, 0},
    {"kibibytes_upper_case_i", "4KIB", false, 0},
    {"bits", "4Kib", false, 0},
    {"lower_case_megabytes", "4mb", false, 0},
    {"lower_case_mebibytes", "4m", false, 0},
    {"lower_case_gibibytes", "4g", false, 0},
    {"kilobits", "4kb", false, 0},
    {"byte_suffix", "4B", false, 0},
    {"terabytes", "1TB", false, 0},
    {"space_before_suffix", "4 kB", false, 0},
    {"fraction", "4.5K", false, 0},
    {"two_suffixes", "4KK", false, 0},
    {"suffix_cut_short", "4Ki", false, 0},
    {"hexadecimal", "0x10", false, 0},
    {"tebibytes", "1T", false, 0},
};

class ParseBlockSize : public testing::TestWithParam<block_size_case> {};

TEST_P(ParseBlockSize, AcceptsOnlyPositiveSizesThatFit)
{
    const block_size_case &c = GetParam();
    std::int64_t bytes = -1;
    ASSERT_EQ(parse_block_size(c.text, &bytes), c.accepted);
    if (c.accepted) {
        EXPECT_EQ(bytes, c.bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseBlockSize, testing::ValuesIn(block_size_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

struct recorded_block {
    std::int64_t offset;
    std::int64_t length;
    occurrence_table table;
    float bits_per_byte;
};

occurrence_table table_of(const std::string &bytes)
{
    occurrence_table table{};
    add_occurrences(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), &table);
    return table;
}

// Feeds bytes to the splitter in pieces of the sizes given, over and over,
// as a reader would hand them over.
std::vector<recorded_block> split(const std::string &bytes, std::int64_t block_size,
                                  const std::vector<std::size_t> &pieces)
{
    std::vector<recorded_block> blocks;
    block_splitter splitter(block_size, [&](const block &b) {
        blocks.push_back({b.offset, b.length, *b.table, b.bits_per_byte});
    });
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    for (std::size_t at = 0, i = 0; at < bytes.size(); ++i) {
        const std::size_t piece = std::min(pieces[i % pieces.size()], bytes.size() - at);
        splitter.add(data + at, piece);
        at += piece;
    }
    splitter.finish();
    return blocks;
}

struct split_case {
    const char *name;
    std::size_t length;
    std::int64_t block_size;
    std::vector<std::size_t> pieces;
};

const split_case split_cases[] = {
    {"dividing_aligned_pieces", 65536, 4096, {4096}},
    {"dividing_small_pieces", 65536, 4096, {1000}},
    {"dividing_large_pieces", 65536, 4096, {65536}},
    {"not_dividing_single_bytes", 70000, 4096, {1}},
    {"not_dividing_odd_pieces", 70000, 4096, {7}},
    {"not_dividing_pieces_of_many_sizes", 200000, 4096, {1, 4095, 4097, 13, 65536, 2}},
    {"pieces_spanning_blocks", 10007, 100, {1000}},
    {"one_block_exactly", 4096, 4096, {333}},
    {"shorter_than_a_block", 100, 4096, {30}},
    {"one_byte_blocks", 300, 1, {64}},
    // The largest block counted in 16-bit counters, its last third one value
    // to the counter's top, and the smallest counted in wider ones.
    {"narrow_counters_filled", 3 * 65535, 65535, {16384}},
    {"wide_counters_from_65536", 3 * 65536, 65536, {16384}},
    // A piece that ends a wide block and starts the next.
    {"wide_blocks_across_pieces", 5 * 70000, 70000, {50000}},
    {"block_larger_than_any_piece", 5000, std::numeric_limits<std::int64_t>::max(), {4096}},
    {"empty", 0, 4096, {4096}},
};

class BlockSplitter : public testing::TestWithParam<split_case> {};

// Each block's table and figure are those of its bytes cut out of the file,
// and the blocks follow one another with no gap to the end.
TEST_P(BlockSplitter, GivesTheFiguresOfEachBlockCutOut)
{
    const split_case &c = GetParam();
    const std::string bytes =
        random_bytes(c.length / 3, 1) + text(c.length / 3) + zeros(c.length - c.length / 3 * 2);
    const std::vector<recorded_block> blocks = split(bytes, c.block_size, c.pieces);

    const auto length = static_cast<std::int64_t>(c.length);
    ASSERT_EQ(static_cast<std::int64_t>(blocks.size()),
              length / c.block_size + (length % c.block_size != 0 ? 1 : 0));
    std::int64_t offset = 0;
    for (const recorded_block &b : blocks) {
        SCOPED_TRACE(b.offset);
        EXPECT_EQ(b.offset, offset);
        EXPECT_EQ(b.length, std::min(c.block_size, length - offset));
        const occurrence_table expected = table_of(
            bytes.substr(static_cast<std::size_t>(b.offset), static_cast<std::size_t>(b.length)));
        EXPECT_EQ(b.table, expected);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(b.bits_per_byte),
                  std::bit_cast<std::uint32_t>(entropy(&expected).bits_per_byte));
        offset += b.length;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BlockSplitter, testing::ValuesIn(split_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

struct span {
    std::int64_t start;
    std::int64_t end;
};

struct region_case {
    const char *name;
    std::string bytes;
    std::int64_t block_size;
    double threshold;
    std::vector<span> expected;
    std::optional<double> keep; // with hysteresis: the figure a run keeps to
};

constexpr std::size_t kib4 = 4096;

// Zeros, text, random, zeros, random to a short last block, each part a
// whole number of blocks but the last.
const std::string aligned_parts = zeros(8 * kib4) + text(6 * kib4) + random_bytes(5 * kib4, 2) +
                                  zeros(3 * kib4) + random_bytes(3 * kib4 + 2000, 3);
const auto aligned_length = static_cast<std::int64_t>(aligned_parts.size());

const region_case region_cases[] = {
    {"random_parts",
     aligned_parts,
     4096,
     7.0,
     {{14 * 4096, 19 * 4096}, {22 * 4096, aligned_length}},
     std::nullopt},
    {"text_and_random_parts",
     aligned_parts,
     4096,
     3.0,
     {{8 * 4096, 19 * 4096}, {22 * 4096, aligned_length}},
     std::nullopt},
    // A block of one value has exactly 0 bits a byte.
    {"everything", aligned_parts, 4096, 0.0, {{0, aligned_length}}, std::nullopt},
    {"nothing", aligned_parts, 4096, 8.5, {}, std::nullopt},
    // The blocks that straddle a part's ends are mixed, below 7 bits.
    {"unaligned_parts",
     zeros(10000) + random_bytes(20000, 4) + zeros(7000),
     4096,
     7.0,
     {{3 * 4096, 7 * 4096}},
     std::nullopt},
    {"empty_file", "", 4096, 0.0, {}, std::nullopt},
    // With hysteresis a run starts at a block of the first threshold and
    // goes on down to the second: text after random data stays in it, text
    // before it starts none.
    {"hysteresis_keeps_what_follows",
     zeros(2 * kib4) + text(2 * kib4) + random_bytes(2 * kib4, 5) + text(2 * kib4) + zeros(kib4),
     4096,
     7.0,
     {{4 * 4096, 8 * 4096}},
     3.0},
    {"without_hysteresis",
     zeros(2 * kib4) + text(2 * kib4) + random_bytes(2 * kib4, 5) + text(2 * kib4) + zeros(kib4),
     4096,
     7.0,
     {{4 * 4096, 6 * 4096}},
     std::nullopt},
    {"hysteresis_of_one_threshold",
     aligned_parts,
     4096,
     7.0,
     {{14 * 4096, 19 * 4096}, {22 * 4096, aligned_length}},
     7.0},
};

class RegionFinder : public testing::TestWithParam<region_case> {};

// The runs begin and end where the parts do, to the block, and each run's
// figure is that of all its bytes together.
TEST_P(RegionFinder, FindsTheRunsOfTheParts)
{
    const region_case &c = GetParam();
    std::vector<region> regions;
    const auto found = [&](const region &r) { regions.push_back(r); };
    region_finder finder =
        c.keep ? region_finder(c.threshold, *c.keep, found) : region_finder(c.threshold, found);
    block_splitter splitter(c.block_size, [&](const block &b) { finder.add(b); });
    splitter.add(reinterpret_cast<const unsigned char *>(c.bytes.data()), c.bytes.size());
    splitter.finish();
    finder.finish();

    ASSERT_EQ(regions.size(), c.expected.size());
    for (std::size_t i = 0; i < regions.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(regions[i].start, c.expected[i].start);
        EXPECT_EQ(regions[i].end, c.expected[i].end);
        const occurrence_table whole =
            table_of(c.bytes.substr(static_cast<std::size_t>(regions[i].start),
                                    static_cast<std::size_t>(regions[i].end - regions[i].start)));
        const entropy_result expected = entropy(&whole);
        EXPECT_EQ(regions[i].result.size, expected.size);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(regions[i].result.bits_per_byte),
                  std::bit_cast<std::uint32_t>(expected.bits_per_byte));
    }
}

// What a run found holds, its table and sums copied out of the call.
struct found_run {
    std::int64_t start;
    std::int64_t end;
    occurrence_table table;
    std::uint32_t bits;
    wide_count products;
    std::int64_t groups;
    std::int64_t hits;

    bool operator==(const found_run &) const = default;
};

// Each block, its table and sums kept, as a job holds it while it counts.
struct kept_block {
    block counted;
    occurrence_table table;
    byte_sums sums;
};

std::vector<found_run> runs_found(const region_case &c, const std::vector<kept_block> &blocks,
                                  std::size_t stretch_length)
{
    std::vector<found_run> runs;
    const auto found = [&](const region &r) {
        runs.push_back({r.start, r.end, *r.table,
                        std::bit_cast<std::uint32_t>(r.result.bits_per_byte),
                        r.sums->circular_products(), r.sums->groups(), r.sums->hits()});
    };
    region_finder finder =
        c.keep ? region_finder(c.threshold, *c.keep, found) : region_finder(c.threshold, found);
    const auto with_its_own = [](const kept_block &b) {
        block counted = b.counted;
        counted.table = &b.table;
        counted.sums = &b.sums;
        return counted;
    };
    if (stretch_length == 0) {
        for (const kept_block &b : blocks)
            finder.add(with_its_own(b));
    } else {
        // Every stretch worked out before the first is joined, as the jobs
        // read ahead of the one that joins.
        std::vector<run_stretch> stretches;
        for (std::size_t first = 0; first < blocks.size(); first += stretch_length) {
            run_stretch &stretch = stretches.emplace_back(finder);
            for (std::size_t i = first; i < std::min(first + stretch_length, blocks.size()); ++i)
                stretch.add(with_its_own(blocks[i]));
        }
        for (const run_stretch &stretch : stretches)
            finder.join(stretch);
    }
    finder.finish();
    return runs;
}

// The blocks cut into stretches of every length up to the file's, each
// worked out on its own and joined in order: the runs, their tables, figures
// and sums are those of the blocks added one by one, as a run goes on
// across a stretch's end, with hysteresis too.
TEST_P(RegionFinder, FindsTheSameRunsInStretchesJoined)
{
    const region_case &c = GetParam();
    std::vector<kept_block> blocks;
    block_splitter splitter(
        c.block_size,
        [&](const block &b) {
            blocks.push_back({b, *b.table, *b.sums});
        },
        serial_sums | pi_sums);
    splitter.add(reinterpret_cast<const unsigned char *>(c.bytes.data()), c.bytes.size());
    splitter.finish();
    const std::vector<found_run> one_by_one = runs_found(c, blocks, 0);
    EXPECT_EQ(one_by_one.size(), c.expected.size());
    for (std::size_t length = 1; length <= blocks.size() + 1; ++length)
        EXPECT_EQ(runs_found(c, blocks, length), one_by_one) << length << " blocks a stretch";
}

// A stretch of a file that failed leaves its run open: the next file's
// runs start afresh.
TEST(RegionFinder, DropsTheRunOfAFileThatFailed)
{
    std::vector<std::pair<std::int64_t, std::int64_t>> runs;
    region_finder finder(7.0, [&](const region &r) { runs.emplace_back(r.start, r.end); });
    const std::string random = random_bytes(2 * kib4, 6);
    std::vector<kept_block> blocks;
    block_splitter splitter(kib4, [&](const block &b) {
        blocks.push_back({b, *b.table, *b.sums});
    });
    splitter.add(reinterpret_cast<const unsigned char *>(random.data()), random.size());
    for (kept_block &b : blocks) {
        b.counted.table = &b.table;
        b.counted.sums = &b.sums;
    }
    run_stretch failed(finder);
    failed.add(blocks[0].counted);
    finder.join(failed);
    finder.restart();
    run_stretch next(finder);
    next.add(blocks[1].counted);
    finder.join(next);
    finder.finish();
    EXPECT_EQ(runs, (std::vector<std::pair<std::int64_t, std::int64_t>>{{4096, 8192}}));
}

INSTANTIATE_TEST_SUITE_P(Cases, RegionFinder, testing::ValuesIn(region_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

} // namespace
