#include "producer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "open_file_budget.h"
#include "unchanged.h"
#include "walk.h"

namespace {

// Each job reads through a buffer of its own, of this size: from 64 KiB to
// 1 MiB, a large file reads as fast, and the jobs' buffers are much of the
// memory a scan takes.
constexpr std::size_t read_buffer_size = std::size_t{64} << 10;
// When blocks are counted, the reads are of this size: the bytes are
// counted a block at a time, which reads of 16 KiB feed as fast, and the
// jobs' buffers are then most of the memory that the block view takes.
constexpr std::size_t block_read_size = std::size_t{16} << 10;
// A regular file larger than this is cut into parts that several jobs
// read at once, each of part_size bytes but the last: a file of a few MiB
// read by one job held back the window behind it, a few ms at a time.
constexpr std::int64_t split_size = std::int64_t{2} << 20;
constexpr std::int64_t part_size = std::int64_t{512} << 10;
// When blocks are counted, a file is read in stretches of whole blocks,
// about 512 KiB each and at most this many blocks, which wait in memory for
// their turn; of large blocks, a few blocks up to large_stretch_bytes
// each, so that the jobs and the thread that hands on meet once for many
// blocks.
// In stretches of 128 KiB, 8,192 a GiB of 4 KiB blocks, the waits for the
// lock and the wake-ups took a tenth of the time; in stretches of 1 MiB the
// block records that the jobs hold as they count took more memory.
constexpr std::int64_t stretch_bytes = std::int64_t{512} << 10;
constexpr std::int64_t large_stretch_bytes = std::int64_t{4} << 20;
constexpr std::int64_t most_blocks_a_stretch = 256;
constexpr std::int64_t fewest_large_blocks_a_stretch = 32;
// Stretches read ahead of their turn, for each job: each keeps only what
// the sinks made of its blocks, and enough of them keep every job reading
// while the one that hands on, or a job that the system set aside, catches
// up. Of a file's first item, those that wait keep within a budget of the
// bytes their batches hold, which their block records make most of, so
// that stretches of many blocks take no more memory than short ones.
constexpr std::size_t stretches_a_job = 8;
constexpr std::size_t batch_bytes_a_job = std::size_t{8} << 10;
// The walk hands on this many items at a time, each batch one wake-up at most.
constexpr std::size_t walk_batch = 128;
// How long the thread that hands on watches for the item it waits for
// before it sleeps: a few files' time.
constexpr std::chrono::microseconds watch_before_sleep{200};
// Whole files a job takes at once, and wakes the thread that hands on for
// at once: one lock for them all.
constexpr std::size_t most_files_a_take = 8;

// A stretch of a file whose blocks are counted: read by one job, handed on
// by the thread that runs the producer when its turn comes.
struct stretch {
    bool done = false;
    int error = 0;
    std::unique_ptr<block_batch> blocks; // what the sink made of them; null when nothing
    std::size_t bytes_held = 0;          // by blocks, once done
};

// What a slot holds of its file but the table: what a slot taken again
// starts from.
struct slot_state {
    std::uint64_t serial = 0; // its place in the walk
    scan_item item;
    entropy_result result{};
    bool split = false;
    bool read_here = false; // by the thread that runs the producer, in its turn
    bool skipped = false;   // not a regular file after all: nothing to hand on
    bool sorted = false;    // opened and cut into stretches, or failed, when blocks are counted
    int parts_left = 0;
    int error = 0;
    std::int64_t error_offset = 0; // of the part whose error is kept: the first
    bool read_at_once = false;     // its bytes came in one read
    // The sums of the parts read so far, joined in offset order up to
    // joined_end; the parts read beyond it wait for those before.
    byte_sums sums;
    std::int64_t joined_end = 0;
    std::map<std::int64_t, std::pair<std::int64_t, byte_sums>> parts_ahead;
    // The parts it is cut into, put in line one at a time as each is
    // taken, so that a file of any size takes one place there. When blocks
    // are counted, each part is a stretch, those taken and not yet handed
    // on kept by number, so that a file of any size keeps a few.
    std::size_t part_count = 0;
    std::map<std::size_t, stretch> stretches;
    // The table that the parts of a file read in parts add up to; of a
    // whole file, only when a count is past 32 bits.
    std::unique_ptr<occurrence_table> wide;
    std::size_t stretches_handed = 0;
    bool blocks_dropped = false; // none handed on any more: a stretch failed, or the sink stopped

    // The bytes of the range that a regular file holds, as its size says.
    std::int64_t known_size(const byte_range &range) const
    {
        return item.sized ? range.within(item.status.size) : -1;
    }
};

struct slot : slot_state {
    slot() {} // not "= default", which would zero the table too
    // A whole file's table once read, in 32-bit counts: half the memory,
    // so that the window holds twice the files.
    std::array<std::uint32_t, 256> compact_table;
    // What the sinks will write of it, made by its reader: its room is
    // kept with the slot.
    std::string prepared;
    // Read through, its figures worked out: set without the lock by the
    // job that read a whole file, so that the thread that watches for it
    // sees it at once.
    std::atomic<bool> done{false};

    void keep_table(const occurrence_table &counts)
    {
        if (std::any_of(counts.begin(), counts.end(), [](std::int64_t count) {
                return count > std::numeric_limits<std::uint32_t>::max();
            })) {
            wide = std::make_unique<occurrence_table>(counts);
            return;
        }
        std::copy(counts.begin(), counts.end(), compact_table.begin());
    }
    // Its table, once done: *expanded holds it unless it is wide.
    const occurrence_table &table(occurrence_table *expanded) const
    {
        if (wide)
            return *wide;
        std::copy(compact_table.begin(), compact_table.end(), expanded->begin());
        return *expanded;
    }
};

// A stretch of one file: from offset, length bytes, or when whole from
// offset to end-of-file; the number-th part of its file, whose blocks are
// kept in the file's stretch of that number. A whole part at 0 is read by
// plain reads, which a file that cannot be read at an offset takes, its
// range's offset skipped.
struct part {
    slot *owner;
    std::int64_t offset;
    std::int64_t length;
    bool whole;
    std::size_t number;
    struct stretch *kept = nullptr; // where its blocks go, when they are handed on
};

// The window of files in flight, in the walk's order: a ring of slots
// taken once, each used again once handed on, so that a file costs no
// block of memory of its own. Its room is taken at once, but each slot is
// made only when the window first reaches it: a scan of a few files takes
// the memory of a few slots. Only the thread that walks adds and removes;
// references stay valid.
class slot_ring {
public:
    slot_ring() : slots_(room_.allocate(capacity_)) {}
    ~slot_ring()
    {
        std::destroy_n(slots_, made_);
        room_.deallocate(slots_, capacity_);
    }
    slot_ring(const slot_ring &) = delete;
    slot_ring &operator=(const slot_ring &) = delete;

    // Before the first slot is made.
    void set_capacity(std::size_t most)
    {
        room_.deallocate(slots_, capacity_);
        capacity_ = most;
        slots_ = room_.allocate(capacity_);
    }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    slot &operator[](std::size_t index) { return slots_[(first_ + index) % capacity_]; }
    // Where the first slot is, made or not: compared with, not read, but
    // when the window holds it.
    const slot *front_place() const { return slots_ + first_; }
    slot &front() { return slots_[first_]; }
    // The free slot after_last places after the last, emptied: the others
    // see none of them before they are added. The slots are reached in
    // order, so the one not made yet is the next to make.
    slot &next_free(std::size_t after_last)
    {
        const std::size_t place = (first_ + count_ + after_last) % capacity_;
        if (place == made_) {
            ++made_;
            return *std::construct_at(slots_ + place);
        }
        slot &free = slots_[place];
        static_cast<slot_state &>(free) = slot_state{};
        free.done = false;
        return free;
    }
    slot &next_added(std::size_t after_last) { return (*this)[count_ + after_last]; }
    void add(std::size_t count) { count_ += count; }
    void pop_front()
    {
        first_ = (first_ + 1) % capacity_;
        --count_;
    }

private:
    std::allocator<slot> room_;
    std::size_t capacity_ = 1;
    slot *slots_;
    std::size_t made_ = 0; // the first made_ places hold slots
    std::size_t first_ = 0;
    std::size_t count_ = 0;
};

// The parts in line for the jobs, in order of file, then offset: whole
// files, which the walk adds in order, in a plain queue; the other parts of
// a file cut into several in a map.
class part_line {
public:
    bool empty() const { return whole_files_.empty() && others_.empty(); }
    std::size_t size() const { return whole_files_.size() + others_.size(); }
    const part &front() const
    {
        return whole_file_first() ? whole_files_.front() : others_.begin()->second;
    }
    void pop_front()
    {
        if (whole_file_first())
            whole_files_.pop_front();
        else
            others_.erase(others_.begin());
    }
    void add_whole_file(const part &file) { whole_files_.push_back(file); }
    void add(const part &piece) { others_.emplace(key(piece), piece); }

private:
    bool whole_file_first() const
    {
        return others_.empty() ||
               (!whole_files_.empty() && key(whole_files_.front()) < others_.begin()->first);
    }
    static std::pair<std::uint64_t, std::int64_t> key(const part &piece)
    {
        return {piece.owner->serial, piece.offset};
    }
    std::deque<part> whole_files_;
    std::map<std::pair<std::uint64_t, std::int64_t>, part> others_;
};

// Joins the part's sums to its file's, and those of the parts after it
// that were read before it; the others wait, the jobs taking the parts in
// offset order, so few are ever held.
void join_in_order(slot *owner, const part &piece, const byte_sums &sums)
{
    if (sums.wanted() == no_sums)
        return;
    owner->parts_ahead.emplace(piece.offset, std::make_pair(piece.length, sums));
    for (auto next = owner->parts_ahead.begin();
         next != owner->parts_ahead.end() && next->first == owner->joined_end;
         next = owner->parts_ahead.erase(next)) {
        if (owner->sums.wanted() == no_sums)
            owner->sums = next->second.second;
        else
            owner->sums.join(next->second.second);
        owner->joined_end += next->second.first;
    }
}

// Reads past the first count bytes of a file that cannot be read at an
// offset, as dd skips on a pipe, through a buffer of buffer_size bytes;
// *ended when its end came first, so that a terminal is not read again.
int skip(system_handle file, std::int64_t count, unsigned char *buffer, std::size_t buffer_size,
         bool *ended)
{
    while (count != 0) {
        std::size_t length = 0;
        const int error = read_next(
            file, buffer,
            static_cast<std::size_t>(std::min(static_cast<std::int64_t>(buffer_size), count)),
            &length);
        *ended = length == 0;
        if (error != 0 || *ended)
            return error;
        count -= static_cast<std::int64_t>(length);
    }
    return 0;
}

// A read buffer, zeroed so that its memory is taken at once: a scan then
// takes as much for one small file as for many, or for a large one.
std::unique_ptr<unsigned char[]> zeroed_buffer(std::size_t size)
{
    return std::make_unique<unsigned char[]>(size);
}

class ordered_scan {
public:
    ordered_scan(const producer_options &options, measurement_sink &sink)
        : options_(options), sink_(sink),
          walk_(options.paths, options.recursive, options.one_file_system, options.jobs,
                options.start_thread)
    {
    }
    ~ordered_scan();
    ordered_scan(const ordered_scan &) = delete;
    ordered_scan &operator=(const ordered_scan &) = delete;

    void run();

private:
    void start_jobs();
    bool walk_some(std::size_t most);
    template <typename Ready> void wait_for(std::unique_lock<std::mutex> *lock, Ready ready);
    void watch_for_head_move(std::unique_lock<std::mutex> *lock);
    void tell_head_moved();
    bool hand_on_head(std::unique_lock<std::mutex> *lock);
    void hand_on_blocks(slot &head, std::unique_lock<std::mutex> *lock);
    bool hand_on(slot &done);
    void work();
    bool take_part(part *piece);
    void measure(part piece, unsigned char *buffer, std::unique_lock<std::mutex> *lock,
                 std::vector<slot *> *finished = nullptr);
    int read_part(const part &piece, unsigned char *buffer, occurrence_table *counts,
                  byte_sums *sums, std::optional<block_splitter> *blocks, int *reads_with_bytes);
    part first_part(slot &owner);
    void part_read(const part &piece, const occurrence_table &counts, const byte_sums &sums,
                   int error, bool at_once, std::unique_lock<std::mutex> *lock,
                   std::vector<slot *> *finished);
    bool take_whole_file(part *piece);
    void head_moved(const slot &owner);
    void next_part(part *piece);
    stretch *keep_stretch(slot &owner, std::size_t number);
    void show_bytes_read();
    void stop_threads();

    const producer_options &options_;
    measurement_sink &sink_;
    walker walk_;
    std::atomic<bool> stopped_{false}; // the sink took no more
    std::atomic<std::int64_t> bytes_done_{0};
    const bool counting_blocks_ = options_.block_size != 0;
    // Blocks are read in stretches of this many bytes, whole blocks.
    const std::int64_t stretch_size_ =
        counting_blocks_
            ? std::max({std::int64_t{1},
                        std::min(stretch_bytes / options_.block_size, most_blocks_a_stretch),
                        std::min(large_stretch_bytes / options_.block_size,
                                 fewest_large_blocks_a_stretch)}) *
                  options_.block_size
            : 0;
    // The parts that a file is cut into: its stretches when blocks are counted.
    const std::int64_t cut_size_ = counting_blocks_ ? stretch_size_ : part_size;
    const std::size_t read_size_ = counting_blocks_ ? block_read_size : read_buffer_size;
    std::unique_ptr<unsigned char[]> buffer_ = zeroed_buffer(read_size_); // of run()'s thread

    std::mutex mutex_;
    std::condition_variable work_ready_;
    std::condition_variable head_moved_;       // the window's first item went on
    std::atomic<std::uint64_t> head_moves_{0}; // each time head_moved_ is told
    bool walk_done_ = false;
    std::uint64_t next_serial_ = 0;
    slot_ring window_;
    part_line parts_;
    std::size_t window_limit_ = 1;  // items in flight at most
    std::vector<slot *> ready_;     // of run()'s thread: those it hands on next
    occurrence_table handed_table_; // of run()'s thread: the table it hands on
    // Stretches taken by the jobs and not yet handed on: beyond the limit,
    // only those of the window's first item are taken.
    std::size_t stretches_held_ = 0;
    std::size_t stretch_limit_ = 0;
    // The bytes that the batches of the stretches read and not yet handed
    // on hold; beyond the limit, the first item's stretches wait too, but
    // the one handed on next.
    std::size_t batch_bytes_held_ = 0;
    std::size_t batch_bytes_limit_ = 0;
    bool stopping_ = false;
    std::exception_ptr job_failure_; // the first exception a job met
    std::vector<std::thread> workers_;
    bool jobs_ready_ = false;                               // the jobs and the limits above are set
    std::thread::id producer_ = std::this_thread::get_id(); // the one to call the sink
};

ordered_scan::~ordered_scan()
{
    stop_threads();
    for (std::size_t i = 0; i < window_.size(); ++i)
        if (window_[i].item.owned)
            close_handle(window_[i].item.file);
}

// This thread walks and hands on, in order, the jobs read;
// with no jobs it does everything in turn.
void ordered_scan::run()
{
    start_jobs();
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (!walk_done_ && window_.size() < window_limit_) {
            const std::size_t room = window_limit_ - window_.size();
            lock.unlock();
            const bool more = walk_some(workers_.empty() ? room : std::min(room, walk_batch));
            lock.lock();
            walk_done_ = !more;
            // The walk goes on while the first item is being read.
            if (!walk_done_ && !window_.empty() && !window_.front().done &&
                window_.size() < window_limit_)
                continue;
        }
        wait_for(&lock, [this] { return !window_.empty() || walk_done_; });
        if (window_.empty() || !hand_on_head(&lock))
            return;
    }
}

void ordered_scan::start_jobs()
{
    if (options_.jobs > 1)
        workers_ = start_workers(
            options_.jobs, [this] { work(); }, options_.start_thread);
    if (workers_.empty())
        return;
    // Items in flight each hold an open file: the window stays within the
    // limit of open files, beside the walk's own.
    const open_file_budget budget = split_open_files(open_file_limit());
    window_limit_ = std::min<std::size_t>(64 * workers_.size(), budget.files_in_flight);
    window_.set_capacity(window_limit_);
    stretch_limit_ = stretches_a_job * workers_.size();
    batch_bytes_limit_ = batch_bytes_a_job * workers_.size();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_ready_ = true;
    }
    work_ready_.notify_all();
}

// Walks up to most items into the window, at most the room it has left.
// False once the walk is over.
bool ordered_scan::walk_some(std::size_t most)
{
    // The free slots are this thread's alone until added: they are filled
    // without the lock that the jobs wait on.
    bool more = true;
    std::size_t walked = 0;
    for (; walked < most; ++walked) {
        slot &added = window_.next_free(walked);
        more = walk_.next(&added.item);
        if (!more)
            break;
        added.serial = next_serial_++;
        added.parts_left = 1;
        const bool to_open = added.item.error == 0;
        // The standard input, whose position every "-" shares, is read in
        // its turn by this thread; so is any file of no known size whose
        // blocks are counted, as a FIFO, whose blocks may never end.
        added.read_here = to_open && added.item.directory == nullptr &&
                          (!added.item.owned || (counting_blocks_ && !added.item.sized));
        added.done = !to_open;
    }
    if (walked == 0)
        return more;
    // Whole files waiting already have a job on its way to them, woken by
    // whoever put the first in line, and each job that takes some while
    // more wait wakes the next: only files put in an empty line wake one.
    // When blocks are counted, the limits may leave parts in line with
    // every job asleep, so each batch wakes one.
    bool waited_for = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        waited_for = !counting_blocks_ && !parts_.empty();
        for (std::size_t i = 0; i < walked; ++i) {
            slot &added = window_.next_added(i);
            if (!added.done && !added.read_here)
                parts_.add_whole_file({&added, 0, 0, true, 0, nullptr});
        }
        window_.add(walked);
        if (window_.size() == walked)
            tell_head_moved();
    }
    if (!waited_for)
        work_ready_.notify_one();
    return more;
}

// Waits until ready holds, lock held. With no jobs this thread reads the
// parts itself; a job's exception is thrown here.
template <typename Ready>
void ordered_scan::wait_for(std::unique_lock<std::mutex> *lock, Ready ready)
{
    bool watched = false;
    while (!ready()) {
        if (job_failure_)
            std::rethrow_exception(job_failure_);
        part piece{};
        if (workers_.empty() && take_part(&piece)) {
            lock->unlock();
            measure(piece, buffer_.get(), lock);
            continue;
        }
        // Whether it moved or not, ready is asked again with the lock
        // held: a move just after the watch ended is not told to a sleeper.
        if (!workers_.empty() && !watched) {
            watched = true;
            watch_for_head_move(lock);
            continue;
        }
        watched = false;
        if (head_moved_.wait_for(*lock, std::chrono::milliseconds(250)) ==
            std::cv_status::timeout) {
            lock->unlock();
            show_bytes_read();
            lock->lock();
        }
    }
}

// Watches for a while, the lock let go, for the head to move, as it
// mostly does a few files later: the sleep and the wake-up it spares cost
// this thread and the job that wakes it more than that. Called and returns
// with *lock held.
void ordered_scan::watch_for_head_move(std::unique_lock<std::mutex> *lock)
{
    const std::uint64_t seen = head_moves_.load(std::memory_order_relaxed);
    // Only this thread moves the window's first slot.
    const slot *head = window_.empty() ? nullptr : &window_.front();
    lock->unlock();
    const auto until = std::chrono::steady_clock::now() + watch_before_sleep;
    while (head_moves_.load(std::memory_order_relaxed) == seen &&
           (head == nullptr || !head->done) && std::chrono::steady_clock::now() < until) {
    }
    lock->lock();
}

// Lock held.
void ordered_scan::tell_head_moved()
{
    head_moves_.fetch_add(1, std::memory_order_relaxed);
    head_moved_.notify_one();
}

// Hands on the window's first item, and every one read after it in a row,
// but one at a time when blocks are counted. False when the sink took no
// more. Called and returns with *lock held.
bool ordered_scan::hand_on_head(std::unique_lock<std::mutex> *lock)
{
    slot &head = window_.front();
    if (head.read_here && !head.done) {
        lock->unlock();
        measure({&head, 0, 0, true, 0, nullptr}, buffer_.get(), lock);
    } else if (counting_blocks_ && !head.read_here && head.item.error == 0) {
        wait_for(lock, [&] { return head.sorted; });
        if (head.part_count != 0)
            hand_on_blocks(head, lock);
    }
    wait_for(lock, [&] { return head.done.load(); });
    ready_.clear();
    for (std::size_t i = 0; i < window_.size(); ++i) {
        slot &next = window_[i];
        if (!next.done || (counting_blocks_ && !ready_.empty()))
            break;
        ready_.push_back(&next);
    }
    lock->unlock();
    bool taken = true;
    std::size_t finished = 0;
    while (taken && finished < ready_.size())
        taken = hand_on(*ready_[finished++]);
    show_bytes_read();
    lock->lock();
    for (std::size_t i = 0; i < finished; ++i) {
        const slot &left = window_.front();
        stretches_held_ -= left.stretches.size();
        for (const auto &[number, dropped] : left.stretches)
            batch_bytes_held_ -= dropped.bytes_held;
        window_.pop_front();
    }
    if (counting_blocks_)
        work_ready_.notify_one();
    return taken;
}

// Hands on the blocks of the window's first item, each stretch once read,
// and frees it. Called and returns with *lock held.
void ordered_scan::hand_on_blocks(slot &head, std::unique_lock<std::mutex> *lock)
{
    lock->unlock();
    stopped_ = stopped_ || !sink_.file_started({head.item.name, head.known_size(options_.range),
                                                options_.range.offset});
    lock->lock();
    bool whole = true;
    for (std::size_t number = 0; whole && number < head.part_count; ++number) {
        stretch *next = nullptr;
        wait_for(lock, [&] {
            const auto found = head.stretches.find(number);
            if (found == head.stretches.end() || !found->second.done)
                return false;
            next = &found->second;
            return true;
        });
        lock->unlock();
        if (next->blocks && !stopped_)
            stopped_ = !sink_.batch_counted(*next->blocks);
        whole = next->error == 0 && !stopped_;
        lock->lock();
        batch_bytes_held_ -= next->bytes_held;
        head.stretches.erase(number);
        --stretches_held_;
        ++head.stretches_handed;
        work_ready_.notify_one();
    }
    if (!whole) {
        // The stretches left are still read, to close the file, but kept no more.
        head.blocks_dropped = true;
        work_ready_.notify_all();
        return;
    }
    lock->unlock();
    stopped_ = !sink_.blocks_ended();
    lock->lock();
}

bool ordered_scan::hand_on(slot &done)
{
    if (done.skipped)
        return true;
    if (stopped_)
        return false;
    const int error = done.item.error != 0 ? done.item.error : done.error;
    if (error != 0)
        return sink_.file_failed(done.item.name, error);
    return sink_.file_measured({done.item.name, done.known_size(options_.range),
                                done.table(&handed_table_), done.result, done.sums, done.prepared});
}

// The next part a job may take, lock held: the first in order, unless its
// blocks would wait behind too many others, so that the blocks kept stay
// few however large the file.
bool ordered_scan::take_part(part *piece)
{
    if (parts_.empty())
        return false;
    const part &next = parts_.front();
    // The first item's stretches are taken a few ahead of the one handed
    // on next, whatever the others hold, so that it never waits for them.
    if (counting_blocks_ && !workers_.empty() && !next.owner->blocks_dropped &&
        !(next.owner == window_.front_place()
              ? next.number == next.owner->stretches_handed ||
                    (next.number < next.owner->stretches_handed + stretch_limit_ &&
                     batch_bytes_held_ < batch_bytes_limit_)
              : stretches_held_ < stretch_limit_))
        return false;
    *piece = next;
    parts_.pop_front();
    if (!piece->whole)
        next_part(piece);
    return true;
}

// The next part, lock held, if it is a whole file and blocks are not
// counted.
bool ordered_scan::take_whole_file(part *piece)
{
    if (counting_blocks_ || parts_.empty() || !parts_.front().whole)
        return false;
    return take_part(piece);
}

// A part of a file cut into parts is taken: the one after it is next in
// line, and when blocks are counted its blocks get a place unless they are
// dropped. Lock held.
void ordered_scan::next_part(part *piece)
{
    slot &owner = *piece->owner;
    const std::size_t after = piece->number + 1;
    if (after < owner.part_count) {
        const std::int64_t start = options_.range.offset;
        const std::int64_t offset = start + static_cast<std::int64_t>(after) * cut_size_;
        const std::int64_t end = start + options_.range.within(owner.item.status.size);
        parts_.add({&owner, offset, std::min(cut_size_, end - offset), false, after, nullptr});
    }
    if (counting_blocks_ && !owner.blocks_dropped)
        piece->kept = keep_stretch(owner, piece->number);
}

stretch *ordered_scan::keep_stretch(slot &owner, std::size_t number)
{
    ++stretches_held_;
    return &owner.stretches.try_emplace(number).first->second;
}

void ordered_scan::work()
{
    try {
        std::unique_ptr<unsigned char[]> buffer = zeroed_buffer(read_size_);
        std::vector<part> taken;
        std::vector<slot *> finished;
        taken.reserve(most_files_a_take);
        finished.reserve(most_files_a_take);
        std::unique_lock<std::mutex> lock(mutex_);
        // Nothing before every job is started: the jobs and the limits are
        // known then.
        work_ready_.wait(lock, [this] { return stopping_ || jobs_ready_; });
        for (;;) {
            part piece{};
            const auto has_work = [&] { return stopping_ || take_part(&piece); };
            if (!has_work())
                work_ready_.wait(lock, has_work);
            if (stopping_)
                return;
            taken.clear();
            taken.push_back(piece);
            // While the others have files enough, more whole files at once.
            const std::size_t share = parts_.size() / workers_.size();
            while (taken.size() <= std::min(share, most_files_a_take - 1) &&
                   take_whole_file(&piece))
                taken.push_back(piece);
            // Each job woken wakes the next while work waits.
            const bool more = !parts_.empty();
            lock.unlock();
            if (more)
                work_ready_.notify_one();
            finished.clear();
            // The lock that the last part returns with is kept, to take the
            // next.
            for (std::size_t i = 0; i < taken.size(); ++i) {
                measure(taken[i], buffer.get(), &lock, &finished);
                if (lock.owns_lock() && i + 1 < taken.size())
                    lock.unlock();
            }
            if (!lock.owns_lock())
                lock.lock();
            // Each is done already, and may be handed on and its slot used
            // again: only its place is looked at, to wake the thread that
            // hands on if it sleeps on the first.
            for (const slot *done : finished)
                head_moved(*done);
        }
    } catch (...) {
        // The part this job held is never done: the producer's thread
        // stops waiting for it and throws.
        std::lock_guard<std::mutex> lock(mutex_);
        if (!job_failure_)
            job_failure_ = std::current_exception();
        tell_head_moved();
    }
}

// Reads one part into its file's table, first opening a file met in the
// walk, and cutting it into parts if it is large. Returns with *lock held,
// but for a whole file marked done without it and added to *finished, if
// given, whose waiter is woken later.
void ordered_scan::measure(part piece, unsigned char *buffer, std::unique_lock<std::mutex> *lock,
                           std::vector<slot *> *finished)
{
    slot &owner = *piece.owner;
    if (owner.item.directory) {
        const opening opened = open_walked_file(&owner.item);
        if (opened != opening::opened) {
            owner.skipped = opened == opening::skipped;
            part_read(piece, occurrence_table{}, byte_sums{}, 0, true, lock, finished);
            return;
        }
    }
    if (piece.whole && !owner.read_here)
        piece = first_part(owner);
    occurrence_table counts{};
    // The groups of pi count from the range's first byte.
    byte_sums part_sums(options_.sums,
                        piece.offset - (owner.item.sized ? options_.range.offset : 0));
    if (piece.whole)
        owner.sums = part_sums;
    // When blocks are counted, the bytes are counted once, in the blocks,
    // whose tables make the part's.
    std::optional<block_splitter> blocks;
    const file_start file{owner.item.name, owner.known_size(options_.range), options_.range.offset};
    if (counting_blocks_ && owner.read_here) {
        // Its blocks go straight to the sink: this thread reads it in its turn.
        stopped_ = stopped_ || !sink_.file_started(file);
        blocks.emplace(
            options_.block_size,
            [this, &counts](const block &counted) {
                add_table(*counted.table, &counts);
                if (!stopped_)
                    stopped_ = !sink_.block_counted(counted);
            },
            options_.sums, options_.range.offset);
    } else if (piece.kept != nullptr) {
        block_batch *batch = (piece.kept->blocks = sink_.block_batch_for(file)).get();
        blocks.emplace(
            options_.block_size,
            [batch, &counts, base = piece.offset](const block &counted) {
                add_table(*counted.table, &counts);
                if (batch != nullptr) {
                    block from_file = counted;
                    from_file.offset += base;
                    batch->add(from_file);
                }
            },
            options_.sums);
    }
    int reads_with_bytes = 0;
    const int error = read_part(piece, buffer, &counts, piece.whole ? &owner.sums : &part_sums,
                                &blocks, &reads_with_bytes);
    if (blocks && error == 0 && !stopped_) {
        blocks->finish();
        if (owner.read_here && !stopped_)
            stopped_ = !sink_.blocks_ended();
    }
    part_read(piece, counts, part_sums, error, piece.whole && reads_with_bytes <= 1, lock,
              finished);
}

// Counts the part's bytes into *counts, or into *blocks when they are
// counted, whose tables add up to *counts, until the sink takes no more.
// Returns the error that ended it.
int ordered_scan::read_part(const part &piece, unsigned char *buffer, occurrence_table *counts,
                            byte_sums *sums, std::optional<block_splitter> *blocks,
                            int *reads_with_bytes)
{
    const system_handle file = piece.owner->item.file;
    // A regular file read whole reads on past the range's length, so that
    // a file that grew shows; the others stop there.
    const bool sized = piece.owner->item.sized;
    if (piece.whole && !sized) {
        bool ended = false;
        const int error = skip(file, options_.range.offset, buffer, read_size_, &ended);
        if (error != 0 || ended)
            return error;
    }
    const std::int64_t limit = !piece.whole ? piece.length
                               : sized      ? std::numeric_limits<std::int64_t>::max()
                                            : options_.range.length;
    const bool positioned = !piece.whole || piece.offset != 0;
    std::int64_t done = 0;
    for (;;) {
        const auto wanted =
            static_cast<std::size_t>(std::min(static_cast<std::int64_t>(read_size_), limit - done));
        if (wanted == 0)
            return 0;
        std::size_t length = 0;
        const int error = positioned ? read_at(file, piece.offset + done, buffer, wanted, &length)
                                     : read_next(file, buffer, wanted, &length);
        if (error != 0)
            return error;
        if (length == 0)
            return piece.whole ? 0 : file_changed;
        ++*reads_with_bytes;
        sums->add(buffer, length);
        if (*blocks) {
            (*blocks)->add(buffer, length);
            if (stopped_)
                return 0;
        } else {
            add_occurrences(buffer, length, counts);
        }
        done += static_cast<std::int64_t>(length);
        bytes_done_.fetch_add(static_cast<std::int64_t>(length), std::memory_order_relaxed);
        if (std::this_thread::get_id() == producer_)
            show_bytes_read();
    }
}

// The range of a regular file: read to its end when it reaches the end,
// else bounded. More than split_size bytes, with jobs to share them, are
// cut into parts, the first read at once, the others next in line for the
// jobs; when blocks are counted, a range larger than a stretch is, the
// parts each a stretch. The system is not told what is coming: its own
// read-ahead read cold files faster than with posix_fadvise's SEQUENTIAL
// and WILLNEED, over /usr and a large file, with 2 jobs or 13.
part ordered_scan::first_part(slot &owner)
{
    const bool sized = owner.item.sized;
    const std::int64_t start = sized ? options_.range.offset : 0;
    const std::int64_t measured = sized ? options_.range.within(owner.item.status.size) : 0;
    const bool to_end = !sized || start + measured >= owner.item.status.size;
    owner.joined_end = start;
    const bool split = sized && (counting_blocks_ ? measured > cut_size_
                                                  : !workers_.empty() && measured > split_size);
    const part unsplit{&owner, start, to_end ? 0 : measured, to_end, 0, nullptr};
    if (!split && !counting_blocks_)
        return unsplit;
    std::lock_guard<std::mutex> lock(mutex_);
    if (counting_blocks_) {
        owner.sorted = true;
        head_moved(owner);
    }
    if (!split) {
        owner.part_count = 1;
        part whole = unsplit;
        whole.kept = keep_stretch(owner, 0);
        return whole;
    }
    owner.split = true;
    const std::int64_t count = (measured + cut_size_ - 1) / cut_size_;
    owner.parts_left = static_cast<int>(count);
    owner.part_count = static_cast<std::size_t>(count);
    part first{&owner, start, std::min(cut_size_, measured), false, 0, nullptr};
    next_part(&first);
    work_ready_.notify_one();
    return first;
}

// Adds a part's counts to its file's; the first error in the file, by
// offset, is the one kept. After the last part, the reader closes the
// file and works out its figures, so that the producer's thread only hands
// them on. Returns with *lock held, but as measure says.
void ordered_scan::part_read(const part &piece, const occurrence_table &counts,
                             const byte_sums &sums, int error, bool at_once,
                             std::unique_lock<std::mutex> *lock, std::vector<slot *> *finished)
{
    slot &owner = *piece.owner;
    const bool stretch_kept = counting_blocks_ && !owner.read_here;
    const std::size_t batch_bytes =
        piece.kept != nullptr && piece.kept->blocks ? piece.kept->blocks->bytes_held() : 0;
    if (stretch_kept || !piece.whole)
        lock->lock();
    if (stretch_kept) {
        if (owner.part_count == 0) {
            // Not opened: nothing to hand on but the failure.
            owner.sorted = true;
            head_moved(owner);
        } else if (piece.kept != nullptr) {
            piece.kept->done = true;
            piece.kept->error = error;
            piece.kept->bytes_held = batch_bytes;
            batch_bytes_held_ += batch_bytes;
            // The thread that hands on waits for its stretches in order:
            // woken for the one it waits for, not for each of those after.
            if (piece.number == owner.stretches_handed)
                head_moved(owner);
        }
    }
    if (piece.whole) {
        if (stretch_kept)
            lock->unlock();
        owner.error = error;
        owner.read_at_once = at_once;
    } else {
        if (owner.wide)
            add_table(counts, owner.wide.get());
        else
            owner.wide = std::make_unique<occurrence_table>(counts);
        join_in_order(&owner, piece, sums);
        if (error != 0 && (owner.error == 0 || piece.offset < owner.error_offset)) {
            owner.error = error;
            owner.error_offset = piece.offset;
        }
        if (--owner.parts_left != 0)
            return;
        lock->unlock();
    }
    const occurrence_table &table = piece.whole ? counts : *owner.wide;
    if (owner.item.error == 0 && owner.error == 0 && owner.item.sized)
        owner.error =
            check_unchanged(owner.item, table, options_.range.within(owner.item.status.size),
                            owner.split, owner.read_at_once);
    if (owner.item.owned) {
        close_handle(owner.item.file);
        owner.item.owned = false;
    }
    owner.result = entropy(&table);
    if (piece.whole)
        owner.keep_table(table);
    owner.prepared.clear();
    if (owner.item.error == 0 && owner.error == 0 && !owner.skipped)
        sink_.prepare_file(
            {owner.item.name, owner.known_size(options_.range), table, owner.result, owner.sums},
            &owner.prepared);
    if (finished != nullptr && piece.whole && !stretch_kept) {
        finished->push_back(&owner);
        owner.done = true; // the last this job does with it
        return;
    }
    lock->lock();
    owner.done = true;
    head_moved(owner);
}

// Wakes the thread that hands on when owner is the item it waits for; lock
// held.
void ordered_scan::head_moved(const slot &owner)
{
    if (&owner == window_.front_place())
        tell_head_moved();
}

void ordered_scan::show_bytes_read()
{
    sink_.bytes_read(bytes_done_.load(std::memory_order_relaxed));
}

void ordered_scan::stop_threads()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    work_ready_.notify_all();
    for (std::thread &worker : workers_)
        worker.join();
    workers_.clear();
}

} // namespace

void measure_files(const producer_options &options, measurement_sink &sink)
{
    ordered_scan scan(options, sink);
    scan.run();
}
