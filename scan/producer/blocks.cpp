/*
 * Reads byte counts, cuts a stream of bytes into blocks with their entropy, and groups
 * neighbouring blocks into runs. block_splitter takes pieces of any length, holds finished blocks
 * and hands them on in batches, so that one call works out their figures together. region_finder
 * follows blocks in order and reports a run once it ends. run_stretch gathers runs without knowing
 * whether one was open before its first block, and region_finder::join settles that when it
 * appends the stretch. The last block and the last run come out only through finish.
 */
#include "blocks.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <utility>

bool parse_byte_count(std::string_view text, std::int64_t *bytes)
{
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    std::int64_t number = 0;
    std::size_t digits = 0;
    for (; digits < text.size() && text[digits] >= '0' && text[digits] <= '9'; ++digits) {
        const int digit = text[digits] - '0';
        // Tested before multiplying, so the sum cannot overflow. After 922337203685477580 a 7
        // gives the largest value and passes; an 8 lowers the limit to 922337203685477579 and is
        // refused.
        if (number > (largest - digit) / 10)
            return false;
        number = number * 10 + digit;
    }
    if (digits == 0)
        return false;

    struct unit {
        std::string_view suffix;
        std::int64_t bytes;
    };
    // A lone letter or an iB is binary and a B after the letter is decimal: 4K is 4096, 4KB is
    // 4000.
    static constexpr unit units[] = {
        {"", 1},        {"k", 1 << 10},   {"K", 1 << 10},      {"KiB", 1 << 10},
        {"M", 1 << 20}, {"MiB", 1 << 20}, {"G", 1 << 30},      {"GiB", 1 << 30},
        {"kB", 1000},   {"KB", 1000},     {"MB", 1000 * 1000}, {"GB", 1000 * 1000 * 1000},
    };
    const std::string_view suffix = text.substr(digits);
    const unit *found = std::find_if(std::begin(units), std::end(units),
                                     [&](const unit &u) { return u.suffix == suffix; });
    // The suffix must match in full, so "4 K" is refused for its space. The division keeps the
    // product below within range.
    if (found == std::end(units) || number > largest / found->bytes)
        return false;
    *bytes = number * found->bytes;
    return true;
}

bool parse_block_size(std::string_view text, std::int64_t *bytes)
{
    std::int64_t count = 0;
    // A size of 0 is refused because block_splitter::add would then take no bytes at each turn and
    // never end.
    if (!parse_byte_count(text, &count) || count == 0)
        return false;
    *bytes = count;
    return true;
}

block_splitter::block_splitter(std::int64_t block_size, std::function<void(const block &)> finished,
                               unsigned sums_wanted, std::int64_t start)
    : block_size_(block_size), finished_(std::move(finished)), offset_(start),
      sums_wanted_(sums_wanted), sums_(sums_wanted, 0)
{
}

void block_splitter::add(const unsigned char *bytes, std::size_t length)
{
    while (length != 0) {
        // What is left of the block, as a size_t only once it is known to
        // be no more than length: a block may be larger than any piece.
        const std::int64_t room = block_size_ - filled_;
        const std::size_t taken =
            static_cast<std::uint64_t>(room) < length ? static_cast<std::size_t>(room) : length;
        if (block_size_ <= most_narrow_bytes)
            count_narrow(bytes, taken);
        else
            add_occurrences(bytes, taken, &table_);
        sums_.add(bytes, taken);
        filled_ += static_cast<std::int64_t>(taken);
        bytes += taken;
        length -= taken;
        if (filled_ == block_size_)
            finish_block();
    }
    // Blocks finished during this call are handed on before it returns; only a partly filled one
    // waits for more bytes.
    hand_on_blocks();
}

void block_splitter::count_narrow(const unsigned char *bytes, std::size_t length)
{
    std::size_t i = 0;
    // Neighbouring bytes go to different tables, so a long run of one value does not keep adding
    // to a single counter. Which table a byte lands in does not matter, as finish_block sums them.
    for (; i + narrow_tables <= length; i += narrow_tables)
        for (std::size_t t = 0; t < narrow_tables; ++t)
            ++narrow_[t][bytes[i + t]];
    for (; i < length; ++i)
        ++narrow_[0][bytes[i]];
}

void block_splitter::finish()
{
    // The last block may be short. With nothing left over no block is made, so empty input gives
    // none.
    if (filled_ != 0)
        finish_block();
    hand_on_blocks();
}

void block_splitter::finish_block()
{
    occurrence_table &table = held_tables_[held_];
    if (block_size_ <= most_narrow_bytes) {
        // The block's bytes, no more than a narrow counter holds, so their
        // sums fit one too.
        narrow_table summed = narrow_[0];
        for (std::size_t t = 1; t < narrow_tables; ++t)
            for (std::size_t value = 0; value < summed.size(); ++value)
                summed[value] = static_cast<std::uint16_t>(summed[value] + narrow_[t][value]);
        std::copy(summed.begin(), summed.end(), table.begin());
        narrow_ = {};
    } else {
        table = table_;
        table_.fill(0);
    }
    held_sums_[held_] = std::move(sums_);
    // The block points into the held slots, which are reused after the batch is handed on. Its
    // figure is 0 until hand_on_blocks fills it in.
    held_blocks_[held_] = {offset_, filled_, &table, 0, &held_sums_[held_]};
    ++held_;
    offset_ += filled_;
    filled_ = 0;
    // The old sums were moved away above, so the next block needs new ones.
    sums_ = byte_sums(sums_wanted_, 0);
    if (held_ == most_held)
        hand_on_blocks();
}

void block_splitter::hand_on_blocks()
{
    // The callback gets blocks in stream order, and must copy whatever it wants to keep of their
    // tables and sums.
    entropy_of_each(held_tables_.data(), held_, held_results_.data());
    for (std::size_t i = 0; i < held_; ++i) {
        held_blocks_[i].bits_per_byte = held_results_[i].bits_per_byte;
        finished_(held_blocks_[i]);
    }
    held_ = 0;
}

region_finder::region_finder(double threshold, std::function<void(const region &)> found)
    : region_finder(threshold, threshold, std::move(found))
{
}

namespace {

// Whether a block's figure, compared before rounding, is at least threshold.
std::function<bool(const block &)> at_least(double threshold)
{
    return [threshold](const block &next) {
        return static_cast<double>(next.bits_per_byte) >= threshold;
    };
}

} // namespace

region_finder::region_finder(double start, double keep, std::function<void(const region &)> found)
    : region_finder(at_least(start), at_least(keep), std::move(found))
{
}

region_finder::region_finder(std::function<bool(const block &)> belongs,
                             std::function<void(const region &)> found)
    : region_finder(belongs, belongs, std::move(found))
{
}

// For join to agree with add, a block that starts a run must also be one that keeps it, as when
// start is no lower than keep.
region_finder::region_finder(std::function<bool(const block &)> starts,
                             std::function<bool(const block &)> keeps,
                             std::function<void(const region &)> found)
    : starts_(std::move(starts)), keeps_(std::move(keeps)), found_(std::move(found))
{
}

void region_finder::add(const block &next)
{
    // With a start of 7 and a keep of 6, figures of 6.5, 7.2, 6.5 and 5.9 give one run of the
    // second and third blocks. A block that ends a run is not tried as the start of another.
    if (!(in_run_ ? keeps_ : starts_)(next)) {
        finish();
        return;
    }
    if (!in_run_)
        open(next.offset, byte_sums(next.sums->wanted(), 0));
    extend(next.offset + next.length, *next.table, *next.sums);
}

void region_finder::open(std::int64_t start, const byte_sums &sums)
{
    in_run_ = true;
    start_ = start;
    table_.fill(0);
    sums_ = sums;
}

void region_finder::extend(std::int64_t end, const occurrence_table &table, const byte_sums &sums)
{
    end_ = end;
    add_table(table, &table_);
    sums_.join(sums);
}

// Appends a stretch as if its blocks had gone through add one by one. Stretches must come in
// stream order.
void region_finder::join(const run_stretch &stretch)
{
    auto next = stretch.runs_.begin();
    if (in_run_) {
        // The leading blocks can keep a run going but not start one, so they count only when a run
        // is already open.
        if (stretch.leading_any_)
            extend(stretch.leading_end_, stretch.leading_table_, stretch.leading_sums_);
        // No break lies between the leading blocks and the first run, so that run continues the
        // open one. It ends here unless it is the stretch's last and still open.
        if (stretch.first_after_leading_) {
            extend(next->end, next->table, next->sums);
            ++next;
            if (next != stretch.runs_.end() || !stretch.last_open_)
                finish();
        } else if (!stretch.in_leading_) {
            // A block that could not keep the run came before any start. Had the whole stretch
            // been leading blocks, the run would stay open.
            finish();
        }
    }
    for (; next != stretch.runs_.end(); ++next) {
        open(next->start, byte_sums(next->sums.wanted(), 0));
        extend(next->end, next->table, next->sums);
        if (next + 1 != stretch.runs_.end() || !stretch.last_open_)
            finish();
    }
}

void region_finder::finish()
{
    // add calls this for blocks outside a run too, where there is nothing to report.
    if (!in_run_)
        return;
    in_run_ = false;
    // The region points at the finder's own table and sums, which the next run overwrites.
    found_({start_, end_, &table_, entropy(&table_), &sums_});
}

void run_stretch::add(const block &next)
{
    const std::int64_t end = next.offset + next.length;
    if (last_open_) {
        if (finder_.keeps_(next)) {
            run_part &run = runs_.back();
            run.end = end;
            add_table(*next.table, &run.table);
            run.sums.join(*next.sums);
        } else {
            last_open_ = false;
        }
        return;
    }
    if (finder_.starts_(next)) {
        // Only the first run can touch the leading blocks, and only if none has broken them off
        // yet.
        if (runs_.empty())
            first_after_leading_ = in_leading_;
        in_leading_ = false;
        byte_sums sums(next.sums->wanted(), 0);
        sums.join(*next.sums);
        runs_.push_back({next.offset, end, *next.table, std::move(sums)});
        last_open_ = true;
    } else if (in_leading_ && finder_.keeps_(next)) {
        if (!leading_any_)
            leading_sums_ = byte_sums(next.sums->wanted(), 0);
        leading_any_ = true;
        leading_end_ = end;
        add_table(*next.table, &leading_table_);
        leading_sums_.join(*next.sums);
    } else {
        // Once broken, the leading part is over for good: later blocks that merely keep a run are
        // passed over.
        in_leading_ = false;
    }
}
