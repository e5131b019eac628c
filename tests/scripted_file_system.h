// A file system that a test makes up, behind file_system.h: a tree held in
// memory, a script of events that change it as the scan goes, and a log of
// the calls made. Linked in place of the system's own unit, it makes what
// happens only in a race happen on every run.
#ifndef ENTROPY_TESTS_SCRIPTED_FILE_SYSTEM_H
#define ENTROPY_TESTS_SCRIPTED_FILE_SYSTEM_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

enum class scripted_kind { regular, directory, fifo, device, socket, link };

// A modification time within a second, so that a step of 1 ns stays in it.
inline constexpr std::int64_t scripted_time = 1'700'000'000'123'456'789;

// What a file's write does to it: bytes added, or taken off when fewer than
// 0, and a step of its time. Where the status lags, as behind a network
// file system's cache of attributes, only the reads see the new bytes.
struct scripted_change {
    std::int64_t growth = 0;
    std::int64_t time_step = 0;
    bool status_lags = false;
};

// The tree and its script, made before the scan starts. Paths are relative
// to the current directory, names joined by '/', each parent added before
// its entries. The bytes of a file are generated: at offset i, i modulo its
// period, so that a file of 40 MiB costs nothing.
class scripted_tree {
public:
    scripted_tree();

    // A directory on device; device 0 is its parent's.
    void add_directory(const std::string &path, std::uint64_t device = 0);
    void add_file(const std::string &path, std::int64_t size, unsigned period = 256);
    // A FIFO, device, socket or symbolic link (which leads nowhere).
    void add_special(const std::string &path, scripted_kind kind);

    // After the count-th read of path returns, on any handle, the file
    // changes so.
    void after_read(const std::string &path, int count, const scripted_change &change);
    // After directory is first listed, its entry name turns into kind.
    void after_listing(const std::string &directory, const std::string &name, scripted_kind kind);
    // The reads of path at an offset in [from, to) fail with error.
    void fail_reads(const std::string &path, std::int64_t from, std::int64_t to, int error);
    // The reads of path at these offsets return in this order, each only
    // once the thread whose read returned before has called again, and so
    // is done with it; every other read of path waits until then.
    void order_reads(const std::string &path, std::vector<std::int64_t> offsets);

    struct node {
        scripted_kind kind;
        std::string path;
        std::uint64_t device;
        std::int64_t size = 0;   // as the status gives it
        std::int64_t unseen = 0; // bytes past size that only the reads see
        unsigned period = 256;
        std::int64_t modified = scripted_time;
        std::vector<std::pair<std::string, std::size_t>> entries = {}; // in the order listed
        int reads = 0;
    };
    struct read_event {
        std::size_t file;
        int count;
        scripted_change change;
    };
    struct listing_event {
        std::size_t directory;
        std::string name;
        scripted_kind kind;
    };
    struct read_failure {
        std::size_t file;
        std::int64_t from;
        std::int64_t to;
        int error;
    };

    std::vector<node> nodes; // the identity of a node is its index; 0 is "."
    std::vector<read_event> read_events;
    std::vector<listing_event> listing_events;
    std::vector<read_failure> read_failures;
    std::size_t ordered_file = 0; // 0 when no reads are ordered
    std::vector<std::int64_t> ordered_offsets;
    // The most handles open at once, the three standard streams among
    // them, as a process is usually allowed.
    int handle_limit = 1024;

    // The node at path, or nodes.size() when there is none.
    std::size_t find(const std::string &path) const;

private:
    std::size_t add(const std::string &path, scripted_kind kind, std::uint64_t device);
    std::size_t existing(const std::string &path) const;
};

// Makes tree the file system that the functions of file_system.h see.
void install_scripted_tree(scripted_tree tree);

// The calls made so far, one a line: "open_path NAME", "open_entry NAME",
// "open_directory_entry NAME", "status NAME", "list NAME", "read NAME" and
// "close NAME", NAME the node's path, or the path asked for when it failed.
std::vector<std::string> scripted_calls();

#endif
