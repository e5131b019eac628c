#include "scan.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "blocks.h"
#include "chart.h"
#include "columns.h"
#include "entropy.h"
#include "file_system.h"
#include "messages.h"
#include "plot_svg.h"
#include "progress.h"
#include "records.h"
#include "system.h"
#include "view_labels.h"
#include "walk.h"

namespace {

// Each job reads through a buffer of its own, of this size: from 64 KiB to
// 1 MiB, a large file reads as fast.
constexpr std::size_t block_size = std::size_t{128} << 10;
// A regular file larger than this is cut into parts that several jobs
// read at once, each of part_size bytes but the last.
constexpr std::int64_t split_size = std::int64_t{16} << 20;
constexpr std::int64_t part_size = std::int64_t{4} << 20;
// Items in flight each hold an open file: the window stays well inside the
// usual limit of 1024 descriptors, beside the walk's own.
const std::size_t most_items_in_flight = split_open_files(open_file_limit()).files_in_flight;

struct slot {
    scan_item item;
    occurrence_table table{};
    entropy_result result{};
    bool split = false;
    bool read_here = false; // by the thread that writes, when its turn comes
    bool skipped = false;   // not a regular file after all: no record
    int parts_left = 0;
    int error = 0;
    std::int64_t error_offset = 0; // of the part whose error is kept: the first
    bool done = false;
    // The block view's columns of the file, when its size was known.
    bool binned = false;
    std::vector<column_range> plot_columns;
    std::vector<column_range> chart_columns;
};

// A file drawn in the plot, kept until the scan ends.
struct plotted_file {
    std::string name;
    std::int64_t size;
    std::vector<column_range> columns;
};

// The block view of the file being read: its blocks' and runs' records
// leave as each ends, so that its memory does not grow with the file.
class block_view {
public:
    // size is the file's, or -1 when it is not known before reading: then
    // it is not binned for the plot or the chart.
    block_view(const scan_settings &settings, const std::string &name, std::int64_t size,
               int chart_width, const std::function<bool(const std::string &)> &write)
        : settings_(settings), name_(name), write_(write),
          splitter_(settings.block_size, [this](const block &next) { add_block(next); })
    {
        if (settings.region_threshold && !settings.chart)
            regions_.emplace(*settings.region_threshold,
                             [this](const region &found) { add_region(found); });
        if (size >= 0 && !settings.plot_path.empty())
            plot_.emplace(size, plot_columns);
        if (size >= 0 && settings.chart)
            chart_.emplace(size, chart_width);
    }

    void add(const unsigned char *bytes, std::size_t length) { splitter_.add(bytes, length); }

    void finish(slot *file)
    {
        splitter_.finish();
        if (regions_)
            regions_->finish();
        file->binned = plot_ || chart_;
        if (plot_)
            file->plot_columns = plot_->columns();
        if (chart_)
            file->chart_columns = chart_->columns();
    }

    // False once standard output failed.
    bool written() const { return written_; }

private:
    void add_block(const block &next)
    {
        if (regions_)
            regions_->add(next);
        if (plot_)
            plot_->add(next);
        if (chart_)
            chart_->add(next);
        if (!settings_.block_records || settings_.region_threshold || settings_.chart)
            return;
        const entropy_result result{next.length, next.bits_per_byte};
        if (written_ && within_bounds(settings_, result))
            written_ =
                write_(format_block_record(settings_, name_, next.offset, next.length, result));
    }

    void add_region(const region &found)
    {
        if (written_ && within_bounds(settings_, found.result))
            written_ = write_(
                format_region_record(settings_, name_, found.start, found.end, found.result));
    }

    const scan_settings &settings_;
    const std::string &name_;
    const std::function<bool(const std::string &)> &write_;
    block_splitter splitter_;
    std::optional<region_finder> regions_;
    std::optional<column_binner> plot_;
    std::optional<column_binner> chart_;
    bool written_ = true;
};

// The chart's width: standard output's terminal's, else COLUMNS's, else 80.
int chart_width()
{
    int width = terminal_width();
    if (width <= 0) {
        const char *columns = std::getenv("COLUMNS");
        width = columns != nullptr ? width_from_columns(columns) : 0;
    }
    if (width <= 0)
        width = 80;
    return std::min(width, most_chart_width);
}

// A stretch of one file: from offset, length bytes, or to end-of-file by
// plain reads when whole.
struct part {
    slot *owner;
    std::int64_t offset;
    std::int64_t length;
    bool whole;
};

// A read buffer, zeroed so that its memory is taken at once: a scan then
// takes as much for one small file as for many, or for a large one.
std::unique_ptr<unsigned char[]> zeroed_buffer()
{
    return std::make_unique<unsigned char[]>(block_size);
}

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
    void measure(part piece, unsigned char *buffer, std::unique_lock<std::mutex> *lock);
    part first_part(slot &owner);
    void part_read(const part &piece, const occurrence_table &counts, int error,
                   std::unique_lock<std::mutex> *lock);
    bool finish(slot &done);
    void check_unchanged(slot &done);
    bool write_output(const std::string &text);
    bool finish_view(slot &done);
    void write_plot();
    void report(const std::string &name, int error);
    void note(const std::string &name, const char *what);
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

    // The block view: with it each file is read in its turn by this thread,
    // which writes its blocks' records as it reads them.
    const bool viewing_ = settings_.block_size != 0;
    const int chart_width_ = settings_.chart ? chart_width() : 0;
    const std::function<bool(const std::string &)> write_ = [this](const std::string &text) {
        return write_output(text);
    };
    bool output_failed_ = false;
    std::vector<plotted_file> plotted_;
    std::size_t plot_left_out_ = 0; // files measured beyond those drawn

    std::mutex mutex_;
    std::condition_variable work_ready_;
    std::condition_variable slot_done_;
    std::deque<slot> window_; // in order; references stay valid at both ends
    std::deque<part> parts_;
    std::size_t window_limit_ = 1; // items in flight at most
    bool stopping_ = false;
    std::vector<std::thread> workers_;
    std::thread::id writer_ = std::this_thread::get_id(); // the only one to show progress
};

int ordered_scan::run()
{
    const unsigned jobs = viewing_ ? 1 : settings_.jobs;
    if (jobs > 1)
        for (unsigned i = 0; i < jobs; ++i)
            workers_.emplace_back([this] { work(); });
    // One job reads each file as its turn comes; more read ahead.
    window_limit_ =
        jobs == 1 ? 1 : std::min<std::size_t>(8 * std::size_t{jobs}, most_items_in_flight);
    std::unique_ptr<unsigned char[]> buffer = zeroed_buffer();

    bool written = write_output(records_header(settings_));
    std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
    while (written) {
        fill_window();
        if (window_.empty())
            break;
        slot &head = window_.front();
        if (head.read_here && !head.done)
            measure({&head, 0, 0, true}, buffer.get(), &lock);
        else
            lock.lock();
        // Rather than wait for the jobs, this thread reads what is left;
        // with one job it reads everything.
        while (!head.done) {
            if (!parts_.empty()) {
                const part piece = parts_.front();
                parts_.pop_front();
                lock.unlock();
                measure(piece, buffer.get(), &lock);
            } else {
                slot_done_.wait_for(lock, std::chrono::milliseconds(250));
                progress_.update(files_done_, bytes_done_.load(std::memory_order_relaxed));
            }
        }
        // Every item read in a row leaves now, and the walk goes on once
        // half the window is free, not after each item.
        std::size_t ready = 0;
        while (ready < window_.size() && window_[ready].done)
            ++ready;
        if (!walk_done_)
            ready = std::min(ready, std::max<std::size_t>(1, window_limit_ / 2));
        lock.unlock();
        std::size_t finished = 0;
        while (written && finished < ready)
            written = finish(window_[finished++]);
        progress_.update(files_done_, bytes_done_.load(std::memory_order_relaxed));
        lock.lock();
        window_.erase(window_.begin(), window_.begin() + static_cast<std::ptrdiff_t>(finished));
        lock.unlock();
    }
    stop_workers();
    for (slot &left : window_)
        if (left.item.owned)
            close_handle(left.item.file);
    progress_.erase();
    if (!settings_.plot_path.empty())
        write_plot();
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

// Walks on until the window is full, then hands out the files to read all
// at once, not one by one, each a wake-up. Only
// this thread adds to the window or takes from it, so its size can be read
// without the lock.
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

void ordered_scan::work()
{
    std::unique_ptr<unsigned char[]> buffer = zeroed_buffer();
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        work_ready_.wait(lock, [this] { return stopping_ || !parts_.empty(); });
        if (stopping_)
            return;
        const part piece = parts_.front();
        parts_.pop_front();
        // Each job woken wakes the next while parts wait: the writer, that
        // walks, wakes only one.
        const bool more = !parts_.empty();
        lock.unlock();
        if (more)
            work_ready_.notify_one();
        measure(piece, buffer.get(), &lock);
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
            part_read(piece, occurrence_table{}, 0, lock);
            return;
        }
    }
    if (piece.whole && owner.item.sized)
        piece = first_part(owner);
    const system_handle file = owner.item.file;
    std::optional<block_view> view;
    if (viewing_)
        view.emplace(settings_, owner.item.name, owner.item.sized ? owner.item.status.size : -1,
                     chart_width_, write_);
    // A whole file is its only part: its counts go straight to its table,
    // which no other thread touches before it is done.
    occurrence_table part_counts{};
    occurrence_table &counts = piece.whole ? owner.table : part_counts;
    int error = 0;
    std::int64_t done = 0;
    for (;;) {
        std::size_t wanted = block_size;
        if (!piece.whole)
            wanted = static_cast<std::size_t>(
                std::min(static_cast<std::int64_t>(block_size), piece.length - done));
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
        if (view) {
            view->add(buffer, length);
            if (!view->written()) {
                output_failed_ = true;
                break;
            }
        }
        done += static_cast<std::int64_t>(length);
        bytes_done_.fetch_add(static_cast<std::int64_t>(length), std::memory_order_relaxed);
        if (std::this_thread::get_id() == writer_)
            progress_.update(files_done_, bytes_done_.load(std::memory_order_relaxed));
    }
    if (view && error == 0 && view->written())
        view->finish(&owner);
    if (view && !view->written())
        output_failed_ = true;
    part_read(piece, part_counts, error, lock);
}

// A regular file larger than split_size, with jobs to share it, is cut into
// parts, the first read at once, the others next in line for the jobs.
part ordered_scan::first_part(slot &owner)
{
    const std::int64_t size = owner.item.status.size;
    if (workers_.empty() || size <= split_size)
        return {&owner, 0, 0, true};
    {
        std::lock_guard<std::mutex> lock(mutex_);
        owner.split = true;
        const std::int64_t last = (size - 1) / part_size * part_size;
        for (std::int64_t offset = last; offset > 0; offset -= part_size) {
            parts_.push_front({&owner, offset, std::min(part_size, size - offset), false});
            ++owner.parts_left;
        }
    }
    work_ready_.notify_all();
    return {&owner, 0, std::min(part_size, size), false};
}

// Adds a part's counts to its file's; the first error in the file, by
// offset, is the one kept. After the last part, the reader closes the
// file and works out its figures, so that the writer only writes. Returns
// with *lock held.
void ordered_scan::part_read(const part &piece, const occurrence_table &counts, int error,
                             std::unique_lock<std::mutex> *lock)
{
    slot &owner = *piece.owner;
    if (piece.whole) {
        owner.error = error;
    } else {
        lock->lock();
        for (std::size_t value = 0; value < counts.size(); ++value)
            owner.table[value] += counts[value];
        if (error != 0 && (owner.error == 0 || piece.offset < owner.error_offset)) {
            owner.error = error;
            owner.error_offset = piece.offset;
        }
        if (--owner.parts_left != 0)
            return;
        lock->unlock();
    }
    if (owner.item.error == 0 && owner.error == 0 && owner.item.sized)
        check_unchanged(owner);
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

// Writes the record or the message of a measured item; false when standard
// output failed.
bool ordered_scan::finish(slot &done)
{
    const scan_item &item = done.item;
    if (done.skipped)
        return true;
    if (output_failed_)
        return false;
    ++files_done_;
    const int error = item.error != 0 ? item.error : done.error;
    if (error != 0) {
        // The records before the message leave before it, as if the files
        // were read one by one.
        if (std::fflush(stdout) != 0) {
            output_error_ = errno;
            return false;
        }
        error == pseudo_file_system ? note(item.name, pseudo_file_system_note)
                                    : report(item.name, error);
        return true;
    }
    if (viewing_)
        return finish_view(done);
    if (!within_bounds(settings_, done.result))
        return true;
    return write_output(format_record(settings_, item.name, done.result));
}

// The chart of a measured file, or its columns kept for the plot, and its
// record when no block view option writes others.
bool ordered_scan::finish_view(slot &done)
{
    const scan_item &item = done.item;
    if (!done.binned && (settings_.chart || !settings_.plot_path.empty()))
        note(item.name, settings_.chart ? "size not known before reading: left out of the chart"
                                        : "size not known before reading: left out of the plot");
    if (!settings_.plot_path.empty() && done.binned) {
        if (plotted_.size() < most_plotted_files)
            plotted_.push_back({item.name, item.status.size, std::move(done.plot_columns)});
        else
            ++plot_left_out_;
    }
    if (settings_.chart)
        return !done.binned ||
               write_output(chart_lines(item.name, item.status.size, done.chart_columns,
                                        settings_.ascii ? chart_characters::ascii
                                                        : chart_characters::blocks));
    if (settings_.block_records || settings_.region_threshold ||
        !within_bounds(settings_, done.result))
        return true;
    return write_output(format_record(settings_, item.name, done.result));
}

// The plot of the files measured, to the file named, which it replaces.
void ordered_scan::write_plot()
{
    std::vector<plot_series> series;
    for (const plotted_file &file : plotted_)
        series.push_back({file.name, file.size, file.columns});
    series.resize(series.size() + plot_left_out_, plot_series{"", 0, {}});
    const byte_unit unit = unit_for(settings_.block_size);
    const std::string size =
        settings_.block_size % unit.bytes == 0
            ? std::to_string(settings_.block_size / unit.bytes) + ' ' + unit.name
            : size_label(settings_.block_size);
    const std::string &path = settings_.plot_path;
    std::FILE *out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        report(path, errno);
        return;
    }
    int error = 0;
    write_svg_plot("Block entropy, " + size + " blocks", series, settings_.region_threshold,
                   [&](std::string_view piece) {
                       if (error == 0 &&
                           std::fwrite(piece.data(), 1, piece.size(), out) != piece.size())
                           error = errno;
                   });
    if (std::fclose(out) != 0 && error == 0)
        error = errno;
    if (error != 0)
        report(path, error);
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
    if (error == 0 && before.size != 0 && read != before.size &&
        !on_pseudo_file_system(done.item.file))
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

// Through write_text, as a Windows console takes UTF-8 only as characters.
bool ordered_scan::write_output(const std::string &text)
{
    if (write_text(stdout, text))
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

// What was left out of a view, said as a message is, but no failure.
void ordered_scan::note(const std::string &name, const char *what)
{
    if (std::fflush(stdout) != 0) {
        output_error_ = errno;
        output_failed_ = true;
    }
    progress_.erase();
    report_failure(prog_, name, what);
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
