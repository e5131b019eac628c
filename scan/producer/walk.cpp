#include "walk.h"

#include "name_order.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <thread>
#include <utility>

namespace {

// "dir" and "a" give "dir/a"; "dir/" gives "dir/a" too, as find does.
void append_name(std::string *path, const std::string &name)
{
    if (path->empty() || path->back() != '/')
        *path += '/';
    *path += name;
}

// Made at its whole length at once: a copy of path, grown, would be
// allocated twice.
std::string joined(const std::string &path, const std::string &name)
{
    std::string whole;
    whole.reserve(path.size() + 1 + name.size());
    whole = path;
    append_name(&whole, name);
    return whole;
}

// open() again while it fails for want of a descriptor, a few times, after
// a pause each: the C library opens files of its own for a moment, as
// glibc's malloc does in the first threads past the eighth, which the
// budget of open files does not count.
template <typename Open> int retried_for_room(Open open)
{
    int error = open();
    for (int tries = 1; error == EMFILE && tries < 50; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        error = open();
    }
    return error;
}

scan_item failed(std::string name, int error)
{
    scan_item item;
    item.name = std::move(name);
    item.error = error;
    return item;
}

// Opens name of parent as a directory and lists it, unless it is left
// out: another file system under -x, or a pseudo one where a file system
// begins, the only place its type is asked for. retry makes each call that
// may fail for want of a handle.
template <typename Retry, typename Sort>
directory_listing open_and_list(const listing_request &request, Retry retry, Sort sort)
{
    directory_listing listing;
    system_handle handle;
    listing.open_error =
        retry([&] { return open_directory_entry(request.parent->handle, request.name, &handle); });
    if (listing.open_error != 0)
        return listing;
    listing.handle = std::make_shared<const open_directory>(handle);
    listing.status_error = query_status(handle, &listing.status);
    if (listing.status_error != 0)
        return listing;
    const std::uint64_t device = listing.status.device;
    if ((request.one_file_system && device != request.root_device) ||
        (device != request.parent_device && on_pseudo_file_system(handle))) {
        listing.left_out = true;
        return listing;
    }
    listing.list_error = retry([&] { return list_directory(handle, &listing.entries); });
    if (listing.list_error == 0)
        sort(&listing.entries);
    return listing;
}

} // namespace

walker::walker(const std::vector<std::string> &paths, bool recursive, bool one_file_system,
               unsigned sort_threads, thread_starter start)
    : paths_(paths), recursive_(recursive), one_file_system_(one_file_system),
      sort_threads_(sort_threads), start_(std::move(start)),
      handles_kept_(split_open_files(open_file_limit()).directory_handles)
{
}

walker::~walker()
{
    while (!stack_.empty())
        pop();
}

// Closes every handle that the walk can open again, all but the root's
// and the deepest's.
void walker::close_reopenable_handles()
{
    if (open_levels_.size() <= 2)
        return;
    for (std::size_t i = 1; i + 1 < open_levels_.size(); ++i)
        stack_[open_levels_[i]].handle.reset();
    open_levels_.erase(open_levels_.begin() + 1, open_levels_.end() - 1);
}

// open() again after a "Too many open files", with the handles that the
// walk can spare closed: one held elsewhere, by a file in flight, or one
// more than the limit allowed, costs a reopening, not a file.
template <typename Open> int walker::with_room(Open open)
{
    const int error = open();
    if (error != EMFILE)
        return error;
    close_reopenable_handles();
    return retried_for_room(open);
}

bool walker::next(scan_item *item)
{
    for (;;) {
        if (stack_.empty()) {
            if (next_path_ == paths_.size())
                return false;
            if (start(paths_[next_path_++], item))
                return true;
            continue;
        }
        // The top's handle was closed to stay within the limit: on the way
        // back up, or as a listing below it failed.
        if (open_levels_.back() != stack_.size() - 1) {
            if (reopen(item))
                return true;
            continue;
        }
        directory &top = stack_.back();
        if (top.next == top.entries.size()) {
            pop();
            continue;
        }
        directory_entry &entry = top.entries[top.next++];
        // Devices, FIFOs, sockets and symbolic links are not opened at all:
        // opening some devices acts on them.
        if (entry.hint == entry_hint::other)
            continue;
        if (entry.hint == entry_hint::directory) {
            if (enter(top.next - 1, item))
                return true;
            continue;
        }
        // A file, or what could not be told: the job that reads it opens it.
        // Its name, never read from the listing again, goes with it.
        *item = scan_item{};
        item->name = joined(path_, entry.name);
        item->directory = top.handle;
        item->entry = std::move(entry.name);
        return true;
    }
}

bool walker::start(const std::string &path, scan_item *item)
{
    if (path == "-") {
        *item = scan_item{};
        item->name = path;
        item->file = standard_input();
        item->error = query_status(item->file, &item->status);
        return true;
    }
    system_handle file;
    int error = with_room([&] { return open_path(path, &file); });
    if (error != 0) {
        *item = failed(path, error);
        return true;
    }
    file_status status;
    error = query_status(file, &status);
    if (error == 0 && status.kind == file_kind::directory) {
        if (recursive_ && on_pseudo_file_system(file)) {
            close_handle(file);
            *item = failed(path, pseudo_file_system);
            return true;
        }
        if (recursive_) {
            root_device_ = status.device;
            path_ = path;
            std::vector<directory_entry> entries;
            const int list_error = with_room([&] { return list_directory(file, &entries); });
            sort_by_name(&entries, sort_threads_, start_);
            return push(std::make_shared<const open_directory>(file), status, path,
                        std::move(entries), list_error, item);
        }
        error = EISDIR;
    }
    if (error != 0) {
        close_handle(file);
        *item = failed(path, error);
        return true;
    }
    *item = scan_item{};
    item->name = path;
    item->file = file;
    item->owned = true;
    item->sized = status.kind == file_kind::regular;
    item->status = status;
    return true;
}

// Enters the directory at index of the top directory's entries, unless it
// is not one (any more), or is left out.
bool walker::enter(std::size_t index, scan_item *item)
{
    const std::string name = stack_.back().entries[index].name;
    directory_listing listing = list_here(name);
    if (listing.open_error == ELOOP || listing.open_error == ENOTDIR || listing.left_out)
        return false;
    const int error = listing.open_error != 0 ? listing.open_error : listing.status_error;
    if (error != 0) {
        *item = failed(joined(path_, name), error);
        return true;
    }
    append_name(&path_, name);
    return push(std::move(listing.handle), listing.status, name, std::move(listing.entries),
                listing.list_error, item);
}

directory_listing walker::list_here(const std::string &name)
{
    const directory &parent = stack_.back();
    return open_and_list(
        {parent.handle, name, parent.device, root_device_, one_file_system_},
        [this](auto open) { return with_room(open); },
        [this](std::vector<directory_entry> *entries) {
            sort_by_name(entries, sort_threads_, start_);
        });
}

// Makes the directory opened at path_ the top, or fails with path_ back at
// its parent's when its listing failed. The handles past the limit close.
bool walker::push(std::shared_ptr<const open_directory> opened, const file_status &status,
                  std::string name, std::vector<directory_entry> entries, int list_error,
                  scan_item *item)
{
    directory &pushed = stack_.emplace_back();
    pushed.handle = std::move(opened);
    pushed.path_length = path_.size();
    pushed.name = std::move(name);
    pushed.device = status.device;
    pushed.identity = status.identity;
    pushed.entries = std::move(entries);
    open_levels_.push_back(stack_.size() - 1);
    close_extra_handles();
    if (list_error != 0) {
        *item = failed(path_, list_error);
        pop();
        return true;
    }
    return false;
}

// Opens again, one name at a time from the nearest open ancestor, the
// directories down to the top, all closed, each checked to be the directory
// first entered there. One that is not, or cannot be opened, ends the walk
// of it.
bool walker::reopen(scan_item *item)
{
    for (std::size_t level = open_levels_.back() + 1; level < stack_.size(); ++level) {
        directory &here = stack_[level];
        system_handle opened;
        int error = with_room([&] {
            return open_directory_entry(stack_[level - 1].handle->handle, here.name, &opened);
        });
        if (error == 0) {
            here.handle = std::make_shared<const open_directory>(opened);
            file_status status;
            error = query_status(opened, &status);
            if (error == 0 && (status.device != here.device || status.identity != here.identity))
                error = directory_changed;
        }
        if (error != 0) {
            *item = failed(path_.substr(0, here.path_length), error);
            stack_.resize(level);
            path_.resize(stack_.back().path_length);
            return true;
        }
        open_levels_.push_back(level);
        close_extra_handles();
    }
    return false;
}

void walker::pop()
{
    if (open_levels_.back() == stack_.size() - 1)
        open_levels_.pop_back();
    stack_.pop_back();
    path_.resize(stack_.empty() ? 0 : stack_.back().path_length);
}

// Past the limit, one handle is closed among those above the deepest half:
// the one whose closing leaves the narrowest gap between open levels, so
// that the way back up never opens more than a few levels in a row, at any
// depth. The root stays open.
void walker::close_extra_handles()
{
    while (open_levels_.size() > handles_kept_) {
        const std::size_t deepest_half = open_levels_.size() - handles_kept_ / 2;
        std::size_t chosen = 1;
        std::size_t narrowest = SIZE_MAX;
        for (std::size_t i = 1; i < deepest_half; ++i) {
            const std::size_t gap = open_levels_[i + 1] - open_levels_[i - 1];
            if (gap < narrowest) {
                narrowest = gap;
                chosen = i;
            }
        }
        stack_[open_levels_[chosen]].handle.reset();
        open_levels_.erase(open_levels_.begin() + static_cast<std::ptrdiff_t>(chosen));
    }
}

opening open_walked_file(scan_item *item)
{
    system_handle file;
    int error = open_entry(item->directory->handle, item->entry, &file);
    if (error == EMFILE)
        error = retried_for_room(
            [&] { return open_entry(item->directory->handle, item->entry, &file); });
    item->directory.reset();
    // A symbolic link, or a socket or device swapped in since the listing.
    if (error == ELOOP || error == ENXIO)
        return opening::skipped;
    file_status status;
    if (error == 0) {
        error = query_status(file, &status);
        if (error == 0 && status.kind != file_kind::regular) {
            close_handle(file);
            return opening::skipped;
        }
        if (error != 0)
            close_handle(file);
    }
    if (error != 0) {
        item->error = error;
        return opening::failed;
    }
    item->file = file;
    item->owned = true;
    item->sized = true;
    item->status = status;
    return opening::opened;
}
