/*
 * Walks the given paths depth first, one item per call of next, over a stack of directories whose
 * sorted listings are each read once, on entering. A path or entry turns into an item, with its
 * open file or its error, into a directory pushed on the stack, or is skipped. The root, level 0,
 * keeps its handle open; deeper levels are closed from level 1 down once too many are open, and
 * opened again when the walk comes back up to them. first_open_ is the lowest level below the root
 * not yet closed.
 */
#include "walk.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace {

// "dir" and "a" give "dir/a"; "dir/" gives "dir/a" too, as find does.
std::string joined(const std::string &path, const std::string &name)
{
    if (!path.empty() && path.back() == '/')
        return path + name;
    return path + '/' + name;
}

scan_item failed(std::string name, int error)
{
    scan_item item;
    item.name = std::move(name);
    item.error = error;
    return item;
}

} // namespace

walker::walker(const std::vector<std::string> &paths, bool recursive, bool one_file_system)
    : paths_(paths), recursive_(recursive), one_file_system_(one_file_system)
{
}

walker::~walker()
{
    while (!stack_.empty())
        pop();
}

// True with *item filled, false once the paths are used up. A failure is an item too, and the
// following call goes on after it.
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
        directory &top = stack_.back();
        if (top.next == top.entries.size()) {
            pop();
            if (stack_.size() > 1 && stack_.size() - 1 < first_open_ && reopen(item))
                return true;
            continue;
        }
        // The index moves on before the entry is tried, so a failed one is not tried again. enter
        // may grow stack_, after which top and entry are no longer valid.
        const directory_entry &entry = top.entries[top.next++];
        // Devices, FIFOs, sockets and symbolic links are not opened at all:
        // opening some devices acts on them.
        if (entry.hint == entry_hint::other)
            continue;
        if (entry.hint == entry_hint::directory) {
            if (enter(entry.name, item))
                return true;
            continue;
        }
        system_handle file;
        const int error = open_entry(top.handle, entry.name, &file);
        // A symbolic link, or a socket or device swapped in since the listing.
        if (error == ELOOP || error == ENXIO)
            continue;
        if (error != 0) {
            *item = failed(joined(top.path, entry.name), error);
            return true;
        }
        // The hint may be unknown or out of date, so the open file itself tells its kind. A
        // directory found this way is closed, and enter opens it anew.
        file_status status;
        const int status_error = query_status(file, &status);
        if (status_error != 0 || status.kind != file_kind::regular) {
            close_handle(file);
            if (status_error != 0) {
                *item = failed(joined(top.path, entry.name), status_error);
                return true;
            }
            if (status.kind == file_kind::directory && enter(entry.name, item))
                return true;
            continue;
        }
        *item = scan_item{joined(top.path, entry.name), 0, file, true, true, status};
        return true;
    }
}

// Called with the stack empty. False means that a directory was pushed, for next to go on in.
bool walker::start(const std::string &path, scan_item *item)
{
    if (path == "-") {
        *item = scan_item{path, 0, standard_input(), false, false, {}};
        item->error = query_status(item->file, &item->status);
        return true;
    }
    system_handle file;
    int error = open_path(path, &file);
    if (error != 0) {
        *item = failed(path, error);
        return true;
    }
    file_status status;
    error = query_status(file, &status);
    if (error == 0 && status.kind == file_kind::directory) {
        if (recursive_) {
            root_device_ = status.device;
            first_open_ = 1;
            return push(file, status, path, path, item);
        }
        error = EISDIR;
    }
    if (error != 0) {
        close_handle(file);
        *item = failed(path, error);
        return true;
    }
    *item = scan_item{path, 0, file, true, status.kind == file_kind::regular, status};
    return true;
}

// Enters the directory name of the top directory, unless it is not one (any
// more) or lies on another file system under -x.
bool walker::enter(const std::string &name, scan_item *item)
{
    // parent refers into stack_, so it is used only before push, which may move the elements.
    const directory &parent = stack_.back();
    std::string path = joined(parent.path, name);
    system_handle handle;
    int error = open_directory_entry(parent.handle, name, &handle);
    if (error == ELOOP || error == ENOTDIR)
        return false;
    if (error != 0) {
        *item = failed(std::move(path), error);
        return true;
    }
    file_status status;
    error = query_status(handle, &status);
    if (error != 0) {
        close_handle(handle);
        *item = failed(std::move(path), error);
        return true;
    }
    if (one_file_system_ && status.device != root_device_) {
        close_handle(handle);
        return false;
    }
    return push(handle, status, std::move(path), name, item);
}

// Takes over handle: it goes on the stack or, when the listing fails, is closed.
bool walker::push(system_handle handle, const file_status &status, std::string path,
                  std::string name, scan_item *item)
{
    std::vector<directory_entry> entries;
    const int error = list_directory(handle, &entries);
    if (error != 0) {
        close_handle(handle);
        *item = failed(std::move(path), error);
        return true;
    }
    // Byte order, whatever order the system lists in: "B" comes before "a".
    std::sort(entries.begin(), entries.end(),
              [](const directory_entry &a, const directory_entry &b) { return a.name < b.name; });
    stack_.push_back(
        {handle, std::move(path), std::move(name), status.device, status.identity, entries});
    close_extra_handles();
    return false;
}

// Opens again, one name at a time from the root, the directories down to
// the top, all closed, each checked to be the directory first entered
// there. One that is not, or cannot be opened, ends the walk of it.
bool walker::reopen(scan_item *item)
{
    for (std::size_t level = 1; level < stack_.size(); ++level) {
        directory &here = stack_[level];
        int error = open_directory_entry(stack_[level - 1].handle, here.name, &here.handle);
        if (error == 0) {
            file_status status;
            error = query_status(here.handle, &status);
            // The name may lead to another directory by now, which the entries already listed
            // would not fit.
            if (error == 0 && (status.device != here.device || status.identity != here.identity))
                error = directory_changed;
            if (error != 0)
                close_handle(here.handle);
        }
        if (error != 0) {
            *item = failed(here.path, error);
            // The levels dropped here are all closed, so no handle is lost; what was left of their
            // listings is skipped.
            stack_.resize(level);
            first_open_ = 1;
            close_extra_handles();
            return true;
        }
    }
    first_open_ = 1;
    close_extra_handles();
    return false;
}

void walker::pop()
{
    // Levels 1 to first_open_ - 1 were closed earlier and must not be closed twice.
    if (stack_.size() == 1 || stack_.size() - 1 >= first_open_)
        close_handle(stack_.back().handle);
    stack_.pop_back();
}

void walker::close_extra_handles()
{
    // The left side counts the open handles, root included. With 5 levels, first_open_ 1 and a
    // limit of 3, levels 1 and 2 are closed, leaving levels 0, 3 and 4.
    while (stack_.size() - first_open_ + 1 > open_directories)
        close_handle(stack_[first_open_++].handle);
}
