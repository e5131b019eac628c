// The files that a scan measures, in order: the paths as given, and with -r
// every file under a directory, depth first, the entries of each directory
// in byte order of their names.
#ifndef ENTROPY_SCAN_WALK_H
#define ENTROPY_SCAN_WALK_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "file_system.h"
#include "open_file_budget.h"
#include "workers.h"

// The two failures that no errno value names.
inline constexpr int file_changed = -1;      // its size or time moved as it was read
inline constexpr int directory_changed = -2; // another directory stood at its name on return
// No failure but a note: a starting directory on a pseudo file system,
// which a walk never enters, as its files may never end.
inline constexpr int pseudo_file_system = -3;
inline constexpr const char *pseudo_file_system_note = "pseudo file system: left out of the walk";

// An open directory of the walk, shared with the files met in it until each
// is opened: closed when the last lets go.
struct open_directory {
    system_handle handle;
    explicit open_directory(system_handle opened) : handle(opened) {}
    ~open_directory() { close_handle(handle); }
    open_directory(const open_directory &) = delete;
    open_directory &operator=(const open_directory &) = delete;
};

// A file to measure, open or still to open, or a path that failed.
struct scan_item {
    std::string name; // the bytes given or walked, "-" for the standard input
    int error = 0;    // errno or one of the two above; no file when not 0
    system_handle file{};
    bool owned = false; // closed when measured: all but the standard input
    bool sized = false; // a regular file, opened by name: its size is checked
    file_status status{};
    // A file met in a walk is opened by the job that reads it: entry of
    // directory, which stays open until then.
    std::shared_ptr<const open_directory> directory;
    std::string entry;
};

enum class opening { opened, failed, skipped };

// A directory met in a walk, to be opened from its parent and listed.
struct listing_request {
    std::shared_ptr<const open_directory> parent;
    std::string name;
    std::uint64_t parent_device;
    std::uint64_t root_device; // left out when on another one, under -x
    bool one_file_system;
};

// What opening and listing a directory gave, in the order the walk asks:
// the open's error, then the status's, whether it is left out (another
// file system under -x, or a pseudo one), then the listing's error and
// its entries, sorted.
struct directory_listing {
    int open_error = 0;
    int status_error = 0;
    bool left_out = false;
    int list_error = 0;
    std::shared_ptr<const open_directory> handle;
    file_status status{};
    std::vector<directory_entry> entries;
};

// Opens the file of a walked item without following a link or waiting, and
// keeps it if it is a regular file: failed sets item->error; skipped, for
// a link, a FIFO, a device, a socket or a directory that stands where the
// listing saw a file.
opening open_walked_file(scan_item *item);

class walker {
public:
    // The most directories of the walk whose handles stay open, where the
    // limit of open files allows as many (open_file_budget.h): the root,
    // the deepest half, and others spread over the levels between, the
    // first closed being the root's child. The others are opened again on
    // the way back up, from the nearest open one.
    static constexpr std::size_t open_directories = most_directory_handles;

    // A folder of many entries is sorted by up to sort_threads threads,
    // started by start.
    walker(const std::vector<std::string> &paths, bool recursive, bool one_file_system,
           unsigned sort_threads = 1, thread_starter start = start_thread_of_the_system);
    ~walker();
    walker(const walker &) = delete;
    walker &operator=(const walker &) = delete;

    // The next item, or false when there is none left.
    bool next(scan_item *item);

private:
    struct directory {
        std::shared_ptr<const open_directory> handle; // while its level is in open_levels_
        std::size_t path_length = 0;                  // of path_ up to its own name
        std::string name;                             // its name in its parent
        std::uint64_t device = 0;
        std::uint64_t identity = 0;
        std::vector<directory_entry> entries; // sorted
        std::size_t next = 0;                 // the entry to take next
    };

    bool start(const std::string &path, scan_item *item);
    bool enter(std::size_t index, scan_item *item);
    directory_listing list_here(const std::string &name);
    bool push(std::shared_ptr<const open_directory> opened, const file_status &status,
              std::string name, std::vector<directory_entry> entries, int list_error,
              scan_item *item);
    bool reopen(scan_item *item);
    void pop();
    void close_extra_handles();
    void close_reopenable_handles();
    template <typename Open> int with_room(Open open);

    const std::vector<std::string> &paths_;
    std::size_t next_path_ = 0;
    bool recursive_;
    bool one_file_system_;
    unsigned sort_threads_;
    thread_starter start_;
    std::size_t handles_kept_; // open_directories or fewer, as the limit allows
    std::uint64_t root_device_ = 0;
    // The path of the top directory as shown, the starting path joined with
    // the names: each level keeps its length only, so that memory grows
    // with the depth, not with its square.
    std::string path_;
    std::deque<directory> stack_;          // grows without moving the levels
    std::vector<std::size_t> open_levels_; // of stack_, whose handles are open, in order
};

#endif
