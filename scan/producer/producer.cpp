#include "producer.h"

#include <algorithm>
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

#include "open_file_budget.h"
#include "unchanged.h"
#include "walk.h"

namespace {

// Each job reads through a buffer of its own, of this size: from 64 KiB to
// 1 MiB, a large file reads as fast.
constexpr std::size_t read_buffer_size = std::size_t{128} << 10;
// A regular file larger than this is cut into parts that several jobs
// read at once, each of part_size bytes but the last.
constexpr std::int64_t split_size = std::int64_t{16} << 20;
constexpr std::int64_t part_size = std::int64_t{4} << 20;

struct slot {
    scan_item item;
    occurrence_table table{};
    entropy_result result{};
    bool split = false;
    bool read_here = false; // by the thread that runs the producer, in its turn
    bool skipped = false;   // not a regular file after all: nothing to hand on
    int parts_left = 0;
    int error = 0;
    std::int64_t error_offset = 0; // of the part whose error is kept: the first
    bool done = false;
    // The sums of the parts read so far, joined in offset order up to
    // joined_end; the parts read beyond it wait for those before.
    byte_sums sums;
    std::int64_t joined_end = 0;
    std::map<std::int64_t, std::pair<std::int64_t, byte_sums>> parts_ahead;

    // The bytes of the range that a regular file holds, as its size says.
    std::int64_t known_size(const byte_range &range) const
    {
        return item.sized ? range.within(item.status.size) : -1;
    }
};

// A stretch of one file: from offset, length bytes, or when whole from
// offset to end-of-file. A whole part at 0 is read by plain reads, which a
// file that cannot be read at an offset takes, its range's offset skipped.
struct part {
    slot *owner;
    std::int64_t offset;
    std::int64_t length;
    bool whole;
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
// offset, as dd skips on a pipe; *ended when its end came first, so that a
// terminal is not read again.
int skip(system_handle file, std::int64_t count, unsigned char *buffer, bool *ended)
{
    while (count != 0) {
        std::size_t length = 0;
        const int error = read_next(
            file, buffer,
            static_cast<std::size_t>(std::min(static_cast<std::int64_t>(read_buffer_size), count)),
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
std::unique_ptr<unsigned char[]> zeroed_buffer()
{
    return std::make_unique<unsigned char[]>(read_buffer_size);
}

class ordered_scan {
public:
    ordered_scan(const producer_options &options, measurement_sink &sink)
        : options_(options), sink_(sink),
          walk_(options.paths, options.recursive, options.one_file_system)
    {
    }
    ~ordered_scan();
    ordered_scan(const ordered_scan &) = delete;
    ordered_scan &operator=(const ordered_scan &) = delete;

    void run();

private:
    void start_jobs();
    void fill_window();
    void wait_for_head(std::unique_lock<std::mutex> *lock, unsigned char *buffer);
    bool hand_on_done();
    bool hand_on(slot &done);
    void work();
    void measure(part piece, unsigned char *buffer, std::unique_lock<std::mutex> *lock);
    int read_part(const part &piece, unsigned char *buffer, occurrence_table *counts,
                  byte_sums *sums, std::optional<block_splitter> *blocks);
    part first_part(slot &owner);
    void part_read(const part &piece, const occurrence_table &counts, const byte_sums &sums,
                   int error, std::unique_lock<std::mutex> *lock);
    void show_bytes_read();
    void stop_workers();

    const producer_options &options_;
    measurement_sink &sink_;
    walker walk_;
    bool walk_done_ = false;
    bool stopped_ = false; // the sink took no more
    std::atomic<std::int64_t> bytes_done_{0};
    // Blocks are counted by this thread as it reads each file in its turn.
    const bool counting_blocks_ = options_.block_size != 0;

    std::mutex mutex_;
    std::condition_variable work_ready_;
    std::condition_variable slot_done_;
    std::deque<slot> window_; // in order; references stay valid at both ends
    std::deque<part> parts_;
    std::size_t window_limit_ = 1; // items in flight at most
    bool stopping_ = false;
    std::exception_ptr job_failure_; // the first exception a job met
    std::vector<std::thread> workers_;
    std::thread::id producer_ = std::this_thread::get_id(); // the one to call the sink
};

ordered_scan::~ordered_scan()
{
    stop_workers();
    for (slot &left : window_)
        if (left.item.owned)
            close_handle(left.item.file);
}

void ordered_scan::run()
{
    start_jobs();
    std::unique_ptr<unsigned char[]> buffer = zeroed_buffer();
    std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
    while (!stopped_) {
        fill_window();
        if (window_.empty())
            break;
        wait_for_head(&lock, buffer.get());
        lock.unlock();
        stopped_ = !hand_on_done();
        show_bytes_read();
    }
}

// One job reads each file as its turn comes; more read ahead, beside this
// thread.
void ordered_scan::start_jobs()
{
    const unsigned jobs = counting_blocks_ ? 1 : options_.jobs;
    if (jobs > 1)
        workers_ = start_workers(
            jobs, [this] { work(); }, options_.start_thread);
    // Items in flight each hold an open file: the window stays within the
    // limit of open files, beside the walk's own.
    const std::size_t most_in_flight = split_open_files(open_file_limit()).files_in_flight;
    window_limit_ =
        workers_.empty() ? 1 : std::min<std::size_t>(8 * workers_.size(), most_in_flight);
}

// Walks on until the window is full, then hands out the files to read all
// at once, not one by one, each a wake-up. Only this thread adds to the
// window or takes from it, so its size can be read without the lock.
void ordered_scan::fill_window()
{
    std::vector<scan_item> walked;
    while (!walk_done_ && window_.size() + walked.size() < window_limit_) {
        scan_item item;
        if (walk_.next(&item))
            walked.push_back(std::move(item));
        else
            walk_done_ = true;
    }
    if (walked.empty())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (scan_item &item : walked) {
            slot &added = window_.emplace_back();
            added.item = std::move(item);
            added.parts_left = 1;
            // The standard input, whose position every "-" shares, is read
            // in its turn by this thread.
            added.read_here = added.item.error == 0 && !added.item.owned && !added.item.directory;
            if (added.item.error != 0)
                added.done = true;
            else if (!added.read_here)
                parts_.push_back({&added, 0, 0, true});
        }
    }
    work_ready_.notify_one();
}

// Rather than wait for the jobs, this thread reads what is left of the
// window's first item; with one job it reads everything. Returns with
// *lock held, the first item done.
void ordered_scan::wait_for_head(std::unique_lock<std::mutex> *lock, unsigned char *buffer)
{
    slot &head = window_.front();
    if (head.read_here && !head.done)
        measure({&head, 0, 0, true}, buffer, lock);
    else
        lock->lock();
    while (!head.done) {
        if (job_failure_)
            std::rethrow_exception(job_failure_);
        if (!parts_.empty()) {
            const part piece = parts_.front();
            parts_.pop_front();
            lock->unlock();
            measure(piece, buffer, lock);
        } else {
            slot_done_.wait_for(*lock, std::chrono::milliseconds(250));
            show_bytes_read();
        }
    }
}

// Every item read in a row leaves now, and the walk goes on once half the
// window is free, not after each item. False when the sink took no more.
bool ordered_scan::hand_on_done()
{
    std::size_t ready = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        while (ready < window_.size() && window_[ready].done)
            ++ready;
    }
    if (!walk_done_)
        ready = std::min(ready, std::max<std::size_t>(1, window_limit_ / 2));
    bool taken = true;
    std::size_t finished = 0;
    while (taken && finished < ready)
        taken = hand_on(window_[finished++]);
    std::lock_guard<std::mutex> lock(mutex_);
    window_.erase(window_.begin(), window_.begin() + static_cast<std::ptrdiff_t>(finished));
    return taken;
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
    return sink_.file_measured(
        {done.item.name, done.known_size(options_.range), done.table, done.result, done.sums});
}

void ordered_scan::work()
{
    try {
        std::unique_ptr<unsigned char[]> buffer = zeroed_buffer();
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            work_ready_.wait(lock, [this] { return stopping_ || !parts_.empty(); });
            if (stopping_)
                return;
            const part piece = parts_.front();
            parts_.pop_front();
            // Each job woken wakes the next while parts wait: the producer's
            // thread, that walks, wakes only one.
            const bool more = !parts_.empty();
            lock.unlock();
            if (more)
                work_ready_.notify_one();
            measure(piece, buffer.get(), &lock);
        }
    } catch (...) {
        // The part this job held is never done: the producer's thread
        // stops waiting for it and throws.
        std::lock_guard<std::mutex> lock(mutex_);
        if (!job_failure_)
            job_failure_ = std::current_exception();
        slot_done_.notify_one();
    }
}

// Reads one part into its file's table, first opening a file met in the
// walk, and cutting it into parts if it is large. Returns with *lock held.
void ordered_scan::measure(part piece, unsigned char *buffer, std::unique_lock<std::mutex> *lock)
{
    slot &owner = *piece.owner;
    if (owner.item.directory) {
        const opening opened = open_walked_file(&owner.item);
        if (opened != opening::opened) {
            owner.skipped = opened == opening::skipped;
            part_read(piece, occurrence_table{}, byte_sums{}, 0, lock);
            return;
        }
    }
    if (piece.whole && owner.item.sized)
        piece = first_part(owner);
    std::optional<block_splitter> blocks;
    if (counting_blocks_) {
        stopped_ = !sink_.file_started(
            {owner.item.name, owner.known_size(options_.range), options_.range.offset});
        blocks.emplace(
            options_.block_size,
            [this](const block &counted) {
                if (!stopped_)
                    stopped_ = !sink_.block_counted(counted);
            },
            options_.sums, options_.range.offset);
    }
    // A whole file is its only part: its counts go straight to its table,
    // which no other thread touches before it is done. The groups of pi
    // count from the range's first byte.
    occurrence_table part_counts{};
    byte_sums part_sums(options_.sums,
                        piece.offset - (owner.item.sized ? options_.range.offset : 0));
    if (piece.whole)
        owner.sums = part_sums;
    const int error = read_part(piece, buffer, piece.whole ? &owner.table : &part_counts,
                                piece.whole ? &owner.sums : &part_sums, &blocks);
    if (blocks && error == 0 && !stopped_) {
        blocks->finish();
        if (!stopped_)
            stopped_ = !sink_.blocks_ended();
    }
    part_read(piece, part_counts, part_sums, error, lock);
}

// Counts the part's bytes into *counts, and into *blocks when they are
// counted, until the sink takes no more. Returns the error that ended it.
int ordered_scan::read_part(const part &piece, unsigned char *buffer, occurrence_table *counts,
                            byte_sums *sums, std::optional<block_splitter> *blocks)
{
    const system_handle file = piece.owner->item.file;
    // A regular file read whole reads on past the range's length, so that
    // a file that grew shows; the others stop there.
    const bool sized = piece.owner->item.sized;
    if (piece.whole && !sized) {
        bool ended = false;
        const int error = skip(file, options_.range.offset, buffer, &ended);
        if (error != 0 || ended)
            return error;
    }
    const std::int64_t limit = !piece.whole ? piece.length
                               : sized      ? std::numeric_limits<std::int64_t>::max()
                                            : options_.range.length;
    const bool positioned = !piece.whole || piece.offset != 0;
    std::int64_t done = 0;
    for (;;) {
        const auto wanted = static_cast<std::size_t>(
            std::min(static_cast<std::int64_t>(read_buffer_size), limit - done));
        if (wanted == 0)
            return 0;
        std::size_t length = 0;
        const int error = positioned ? read_at(file, piece.offset + done, buffer, wanted, &length)
                                     : read_next(file, buffer, wanted, &length);
        if (error != 0)
            return error;
        if (length == 0)
            return piece.whole ? 0 : file_changed;
        add_occurrences(buffer, length, counts);
        sums->add(buffer, length);
        if (*blocks) {
            (*blocks)->add(buffer, length);
            if (stopped_)
                return 0;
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
// jobs.
part ordered_scan::first_part(slot &owner)
{
    const std::int64_t start = options_.range.offset;
    const std::int64_t measured = options_.range.within(owner.item.status.size);
    const std::int64_t end = start + measured;
    owner.joined_end = start;
    if (workers_.empty() || measured <= split_size) {
        if (end >= owner.item.status.size)
            return {&owner, start, 0, true};
        return {&owner, start, measured, false};
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        owner.split = true;
        const std::int64_t last = start + (measured - 1) / part_size * part_size;
        for (std::int64_t offset = last; offset > start; offset -= part_size) {
            parts_.push_front({&owner, offset, std::min(part_size, end - offset), false});
            ++owner.parts_left;
        }
    }
    work_ready_.notify_all();
    return {&owner, start, std::min(part_size, measured), false};
}

// Adds a part's counts to its file's; the first error in the file, by
// offset, is the one kept. After the last part, the reader closes the
// file and works out its figures, so that the producer's thread only hands
// them on. Returns with *lock held.
void ordered_scan::part_read(const part &piece, const occurrence_table &counts,
                             const byte_sums &sums, int error, std::unique_lock<std::mutex> *lock)
{
    slot &owner = *piece.owner;
    if (piece.whole) {
        owner.error = error;
    } else {
        lock->lock();
        add_table(counts, &owner.table);
        join_in_order(&owner, piece, sums);
        if (error != 0 && (owner.error == 0 || piece.offset < owner.error_offset)) {
            owner.error = error;
            owner.error_offset = piece.offset;
        }
        if (--owner.parts_left != 0)
            return;
        lock->unlock();
    }
    if (owner.item.error == 0 && owner.error == 0 && owner.item.sized)
        owner.error = check_unchanged(owner.item, owner.table,
                                      options_.range.within(owner.item.status.size), owner.split);
    if (owner.item.owned) {
        close_handle(owner.item.file);
        owner.item.owned = false;
    }
    owner.result = entropy(&owner.table);
    lock->lock();
    owner.done = true;
    if (&owner == &window_.front())
        slot_done_.notify_one();
}

void ordered_scan::show_bytes_read()
{
    sink_.bytes_read(bytes_done_.load(std::memory_order_relaxed));
}

void ordered_scan::stop_workers()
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
