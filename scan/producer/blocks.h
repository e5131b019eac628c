// A file cut into blocks of a fixed size, each with its own table and
// figure, and the runs of consecutive blocks of high entropy. Both are fed
// as the file is read, so their memory does not grow with the file.
#ifndef ENTROPY_SCAN_BLOCKS_H
#define ENTROPY_SCAN_BLOCKS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "byte_sums.h"
#include "entropy.h"

// A number of bytes as written on the command line, as dd and GNU
// coreutils read it: decimal digits, then nothing (bytes), k, K or KiB, M
// or MiB, G or GiB (powers of 1024), or kB or KB, MB, GB (powers of 1000).
// It fits std::int64_t; anything else is refused.
bool parse_byte_count(std::string_view text, std::int64_t *bytes);

// A block size, as parse_byte_count reads it, more than 0.
bool parse_block_size(std::string_view text, std::int64_t *bytes);

// The forms that parse_byte_count takes, for its refusal.
inline constexpr char byte_count_forms[] =
    "a whole number of bytes, or with k, K, KiB, M, MiB, G or GiB for powers of 1024, "
    "kB, KB, MB or GB for powers of 1000";

// The block of a file's bytes from offset, length bytes long.
struct block {
    std::int64_t offset;
    std::int64_t length;
    const occurrence_table *table; // valid during the call that is given it
    float bits_per_byte;           // entropy(table)
    const byte_sums *sums;         // its own, valid as table is
};

class block_splitter {
public:
    // Calls finished once for each block of block_size bytes, more than 0,
    // in order, with the sums wanted, its groups from its own start. The
    // first block is at offset start, where the bytes measured begin.
    block_splitter(std::int64_t block_size, std::function<void(const block &)> finished,
                   unsigned sums_wanted = no_sums, std::int64_t start = 0);

    // Counts the next length bytes of the file, which may end or cross
    // blocks anywhere.
    void add(const unsigned char *bytes, std::size_t length);

    // At the end of the file: the last block, shorter than the others,
    // if bytes are left over. An empty file has no block at all.
    void finish();

private:
    void finish_block();
    void hand_on_blocks();

    // A block of no more bytes than a 16-bit counter holds is counted into
    // eight narrow tables that take turns, as add_occurrences does into
    // 32-bit ones: a fourth of the memory to zero and sum for each block.
    static constexpr std::int64_t most_narrow_bytes = 0xFFFF;
    static constexpr std::size_t narrow_tables = 8;
    using narrow_table = std::array<std::uint16_t, 256>;
    void count_narrow(const unsigned char *bytes, std::size_t length);

    // The blocks that one call of add completes are handed on as it ends,
    // up to this many at a time, their figures worked out together.
    static constexpr std::size_t most_held = 4;

    std::int64_t block_size_;
    std::function<void(const block &)> finished_;
    std::int64_t offset_;     // where the current block starts
    std::int64_t filled_ = 0; // its bytes counted so far
    occurrence_table table_{};
    std::array<narrow_table, narrow_tables> narrow_{};
    unsigned sums_wanted_;
    byte_sums sums_;
    std::size_t held_ = 0; // blocks completed and not yet handed on
    std::array<block, most_held> held_blocks_{};
    std::array<occurrence_table, most_held> held_tables_;
    std::array<byte_sums, most_held> held_sums_;
    std::array<entropy_result, most_held> held_results_;
};

// A run of consecutive blocks, from start up to end (one past its last
// byte), and the entropy of all its bytes as one.
struct region {
    std::int64_t start;
    std::int64_t end;
    const occurrence_table *table; // valid during the call that is given it
    entropy_result result;
    const byte_sums *sums; // its blocks' joined, valid as table is
};

class region_finder;

// What a stretch of a file's consecutive blocks holds of a region_finder's
// runs, worked out in any thread, apart from the finder, and joined into it
// in the stretch's turn, as if each block were added to it. Only the runs'
// summed tables are kept, not the blocks'.
class run_stretch {
public:
    explicit run_stretch(const region_finder &finder) : finder_(finder) {}

    // The stretch's next block, in order.
    void add(const block &next);

private:
    friend class region_finder;
    struct run_part {
        std::int64_t start;
        std::int64_t end;
        occurrence_table table;
        byte_sums sums;
    };

    const region_finder &finder_;
    // The blocks from the stretch's first that keep a run, up to one that
    // starts a run or keeps none: they go on with a run open before the
    // stretch.
    bool in_leading_ = true;
    bool leading_any_ = false;
    std::int64_t leading_end_ = 0;
    occurrence_table leading_table_{};
    byte_sums leading_sums_;
    // The runs that start in the stretch; the first follows the leading
    // blocks straight on when first_after_leading_. The last is still
    // open at the stretch's end when last_open_.
    std::vector<run_part> runs_;
    bool first_after_leading_ = false;
    bool last_open_ = false;
};

class region_finder {
public:
    // Calls found once for each run of blocks whose figure is at least
    // threshold, compared before rounding, when the run ends.
    region_finder(double threshold, std::function<void(const region &)> found);
    // With hysteresis, as binwalk finds edges: a run starts at a block of at
    // least start and goes on while blocks stay at least keep, no more than
    // start.
    region_finder(double start, double keep, std::function<void(const region &)> found);
    // Likewise for each run of blocks of which belongs holds.
    region_finder(std::function<bool(const block &)> belongs,
                  std::function<void(const region &)> found);

    // The file's next block, in order.
    void add(const block &next);

    // The blocks of a stretch that follows those added or joined so far.
    void join(const run_stretch &stretch);

    // At the end of the file: the run that reaches it, if any.
    void finish();

    // A new file: a run left open by a file that failed is dropped.
    void restart() { in_run_ = false; }

private:
    friend class run_stretch;
    // A run opens at start, empty; then blocks up to end, their table and
    // sums, go on with it.
    void open(std::int64_t start, const byte_sums &sums);
    void extend(std::int64_t end, const occurrence_table &table, const byte_sums &sums);

    // A run starts at a block that starts holds for and goes on while keeps
    // holds: both the same test but for hysteresis, where keep's level is
    // no more than start's, so that a block that starts a run keeps one.
    region_finder(std::function<bool(const block &)> starts,
                  std::function<bool(const block &)> keeps,
                  std::function<void(const region &)> found);
    std::function<bool(const block &)> starts_;
    std::function<bool(const block &)> keeps_;
    std::function<void(const region &)> found_;
    bool in_run_ = false;
    std::int64_t start_ = 0;
    std::int64_t end_ = 0;
    occurrence_table table_{}; // the run's blocks' tables, summed
    byte_sums sums_;           // and their sums, joined
};

#endif
