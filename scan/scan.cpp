#include "scan.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "entropy.h"
#include "file_system.h"
#include "messages.h"
#include "progress.h"
#include "records.h"
#include "system.h"
#include "walk.h"

namespace {

// Each job reads through a buffer of its own, of this size.
constexpr std::size_t block_size = std::size_t{256} << 10;
// A regular file larger than this is cut into parts that several jobs
// read at once, each of part_size bytes but the last.
constexpr std::int64_t split_size = std::int64_t{16} << 20;
constexpr std::int64_t part_size = std::int64_t{4} << 20;
// Items in flight each hold an open file: the window stays well inside the
// usual limit of 1024 descriptors, beside the walk's own.
constexpr std::size_t most_items_in_flight = 256;

struct slot {
    scan_item item;
    occurrence_table table{};
    bool split = false;
    bool read_here = false; // by the thread that writes, when its turn comes
    int parts_left = 0;
    int error = 0;
    std::int64_t error_offset = 0; // of the part whose error is kept: the first
    bool done = false;
};

// A stretch of one file: from offset, length bytes, or to end-of-file by
// plain reads when whole.
struct part {
    slot *owner;
    std::int64_t offset;
    std::int64_t length;
    bool whole;
};

class ordered_scan {
public:
    ordered_scan(const scan_settings &settings, const std::string &prog)
        : settings_(settings), prog_(prog), progress_(error_is_terminal()),
          walk_(settings.paths, settings.recursive, settings.one_file_system)
    {
    }

    int run();

private:
    void fill_window();
    void work();
    void measure(const part &piece, unsigned char *buffer);
    bool finish(slot &done);
    void check_unchanged(slot &done);
    bool write_output(const std::string &text);
    void report(const std::string &name, int error);
    void stop_workers();

    const scan_settings &settings_;
    const std::string &prog_;
    progress_line progress_;
    walker walk_;
    bool walk_done_ = false;
    int status_ = 0;
    int output_error_ = 0; // errno of the write to standard output that failed
    std::int64_t files_done_ = 0;
    std::atomic<std::int64_t> bytes_done_{0};

    std::mutex mutex_;
    std::condition_variable work_ready_;
    std::condition_variable slot_done_;
    std::deque<slot> window_; // in order; references stay valid at both ends
    std::deque<part> parts_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
    std::thread::id writer_ = std::this_thread::get_id(); // the only one to show progress
};

int ordered_scan::run()
{
    const unsigned jobs = settings_.jobs;
    if (jobs > 1)
        for (unsigned i = 0; i < jobs; ++i)
            workers_.emplace_back([this] { work(); });
    // With one job the files are read here, one after the other; with more,
    // the standard input, whose position every "-" shares.
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[block_size]);

    bool written = write_output(records_header(settings_));
    for (;;) {
        if (!written)
            break;
        fill_window();
        std::unique_lock<std::mutex> lock(mutex_);
        if (window_.empty())
            break;
        slot &head = window_.front();
        if (head.read_here) {
            lock.unlock();
            measure({&head, 0, 0, true}, buffer.get());
            lock.lock();
        }
        while (!head.done) {
            if (workers_.empty()) {
                const part piece = parts_.front();
                parts_.pop_front();
                lock.unlock();
                measure(piece, buffer.get());
                lock.lock();
            } else {
                slot_done_.wait_for(lock, std::chrono::milliseconds(250));
                progress_.update(files_done_, bytes_done_.load(std::memory_order_relaxed));
            }
        }
        lock.unlock();
        written = finish(head);
        lock.lock();
        window_.pop_front();
    }
    stop_workers();
    for (slot &left : window_)
        if (left.item.owned && left.item.error == 0)
            close_handle(left.item.file);
    progress_.erase();
    // Status 0 promises that every record arrived; a flush that fails would
    // otherwise go unseen, as some C libraries' fclose hides it.
    if (written && (std::fflush(stdout) != 0 || std::fclose(stdout) != 0)) {
        output_error_ = errno;
        written = false;
    }
    if (!written) {
        report("standard output", output_error_);
        return 1;
    }
    return status_;
}

// Walks on until the window is full, handing out the parts of each file.
void ordered_scan::fill_window()
{
    const std::size_t limit =
        workers_.empty() ? 1 : std::min<std::size_t>(4 * settings_.jobs, most_items_in_flight);
    while (!walk_done_) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (window_.size() >= limit)
                return;
        }
        scan_item item;
        if (!walk_.next(&item)) {
            walk_done_ = true;
            return;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        window_.emplace_back();
        slot &added = window_.back();
        added.item = std::move(item);
        if (added.item.error != 0) {
            added.done = true;
            continue;
        }
        const std::int64_t size = added.item.status.size;
        added.split = !workers_.empty() && added.item.sized && size > split_size;
        if (!added.split) {
            added.parts_left = 1;
            added.read_here = !added.item.owned;
            if (!added.read_here)
                parts_.push_back({&added, 0, 0, true});
        } else {
            for (std::int64_t offset = 0; offset < size; offset += part_size) {
                ++added.parts_left;
                parts_.push_back({&added, offset, std::min(part_size, size - offset), false});
            }
        }
        work_ready_.notify_all();
    }
}

void ordered_scan::work()
{
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[block_size]);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        work_ready_.wait(lock, [this] { return stopping_ || !parts_.empty(); });
        if (stopping_)
            return;
        const part piece = parts_.front();
        parts_.pop_front();
        lock.unlock();
        measure(piece, buffer.get());
        lock.lock();
    }
}

// Reads one part into its file's table, then marks it read; the first
// error in the file, by offset, is the one kept.
void ordered_scan::measure(const part &piece, unsigned char *buffer)
{
    slot &owner = *piece.owner;
    const system_handle file = owner.item.file;
    occurrence_table counts{};
    int error = 0;
    std::int64_t done = 0;
    for (;;) {
        std::size_t wanted = block_size;
        if (!piece.whole)
            wanted = static_cast<std::size_t>(std::min<std::int64_t>(wanted, piece.length - done));
        if (wanted == 0)
            break;
        std::size_t length = 0;
        error = piece.whole ? read_next(file, buffer, wanted, &length)
                            : read_at(file, piece.offset + done, buffer, wanted, &length);
        if (error != 0)
            break;
        if (length == 0) {
            if (!piece.whole)
                error = file_changed;
            break;
        }
        add_occurrences(buffer, length, &counts);
        done += static_cast<std::int64_t>(length);
        bytes_done_.fetch_add(static_cast<std::int64_t>(length), std::memory_order_relaxed);
        if (std::this_thread::get_id() == writer_)
            progress_.update(files_done_, bytes_done_.load(std::memory_order_relaxed));
    }
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t value = 0; value < counts.size(); ++value)
        owner.table[value] += counts[value];
    if (error != 0 && (owner.error == 0 || piece.offset < owner.error_offset)) {
        owner.error = error;
        owner.error_offset = piece.offset;
    }
    if (--owner.parts_left == 0) {
        owner.done = true;
        slot_done_.notify_one();
    }
}

// Writes the record or the message of a measured item; false when standard
// output failed.
bool ordered_scan::finish(slot &done)
{
    ++files_done_;
    scan_item &item = done.item;
    if (item.error == 0) {
        if (done.error == 0 && item.sized)
            check_unchanged(done);
        if (item.owned)
            close_handle(item.file);
    }
    const int error = item.error != 0 ? item.error : done.error;
    if (error != 0) {
        // The records before the message leave before it, as if the files
        // were read one by one.
        if (std::fflush(stdout) != 0) {
            output_error_ = errno;
            return false;
        }
        report(item.name, error);
        return true;
    }
    const entropy_result result = entropy(&done.table);
    if (!within_bounds(settings_, result))
        return true;
    return write_output(format_record(settings_, item.name, result));
}

// A file whose size or time moved, or that gave other than its size in
// bytes, was not measured as any one state of it.
void ordered_scan::check_unchanged(slot &done)
{
    const file_status &before = done.item.status;
    file_status after;
    int error = query_status(done.item.file, &after);
    std::int64_t read = 0;
    for (const std::int64_t count : done.table)
        read += count;
    if (error == 0 && (after.size != before.size || after.modified != before.modified))
        error = file_changed;
    // A size of 0 is what /proc gives for files that do hold bytes.
    if (error == 0 && before.size != 0 && read != before.size)
        error = file_changed;
    if (error == 0 && done.split) {
        unsigned char beyond;
        std::size_t length = 0;
        error = read_at(done.item.file, before.size, &beyond, 1, &length);
        if (error == 0 && length != 0)
            error = file_changed;
    }
    done.error = error;
}

bool ordered_scan::write_output(const std::string &text)
{
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size())
        return true;
    output_error_ = errno;
    return false;
}

void ordered_scan::report(const std::string &name, int error)
{
    status_ = 1;
    progress_.erase();
    const char *reason = error == file_changed        ? "file changed as it was read"
                         : error == directory_changed ? "directory changed as it was walked"
                                                      : std::strerror(error);
    report_failure(prog_, name, reason);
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
}

} // namespace

int run_scan(const scan_settings &settings, const std::string &prog)
{
    // Records leave in large writes, not one a line.
    static char output_buffer[1 << 16];
    std::setvbuf(stdout, output_buffer, _IOFBF, sizeof output_buffer);
    ordered_scan scan(settings, prog);
    return scan.run();
}
