// The scripted file system: every call takes one lock, so that the scan's
// jobs see the tree change at exactly the step the script names.
#include "scripted_file_system.h"

#include "file_system.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace {

// The standard streams hold the first three descriptors, as in a process.
constexpr std::intptr_t first_handle = 3;

// An open handle refers to its node by index, so two opens of one path share the node's size and
// read count but each keep their own position.
struct open_file {
    std::size_t node;
    // Only reads without an offset start here and move it; read_at leaves it alone.
    std::int64_t position = 0;
};

// The whole state behind the calls. The mutex guards every other member, and a thread waiting for
// its turn gives the lock up meanwhile, so others can still call.
struct scripted_system {
    scripted_tree tree;
    std::mutex mutex;
    std::condition_variable turn_taken;
    // A map, because read_bytes keeps a pointer to its entry while it waits unlocked: opening or
    // closing other handles does not move that entry.
    std::map<std::intptr_t, open_file> handles;
    // Only grows until the next install, so a closed handle's number is not given out again and
    // late use of it yields EBADF.
    std::intptr_t next_handle = first_handle;
    std::vector<std::string> calls;
    // The ordered reads: the next to return, the thread of the last that
    // did, and whether that thread has called again since.
    std::size_t turn = 0;
    // Means something only while called_again is false.
    std::thread::id last_reader;
    bool called_again = true;
};

// One system for the process, since the file system calls carry no tree to say which they mean.
scripted_system &active()
{
    static scripted_system system;
    return system;
}

// Every call goes through here first, under the lock: the thread of the
// last ordered read, calling again, is done with what that read gave.
void note_call(scripted_system &system, std::string call)
{
    system.calls.push_back(std::move(call));
    // Waiters need called_again as well as their turn, so this is the wake-up that lets the next
    // ordered read go on.
    if (!system.called_again && std::this_thread::get_id() == system.last_reader) {
        system.called_again = true;
        system.turn_taken.notify_all();
    }
}

// Drops empty names, so "a//b/" gives "a" and "b", and an empty path gives none.
std::vector<std::string> split(const std::string &path)
{
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= path.size()) {
        // Without a further slash, find gives npos and min cuts it to the path's end; start then
        // becomes size + 1, which ends the loop.
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start)
            names.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

// The first entry of that name wins; nullopt if there is none.
std::optional<std::size_t> entry_of(const scripted_tree &tree, std::size_t directory,
                                    const std::string &name)
{
    for (const auto &[entry, node] : tree.nodes[directory].entries)
        if (entry == name)
            return node;
    return std::nullopt;
}

int give_handle(scripted_system &system, std::size_t node, system_handle *handle)
{
    // The three standard streams count against the limit: with a limit of 5, two handles can be
    // open and the third open gets EMFILE.
    if (static_cast<int>(system.handles.size()) + first_handle >= system.tree.handle_limit)
        return EMFILE;
    handle->value = system.next_handle++;
    system.handles[handle->value] = {node, 0};
    return 0;
}

// Null for a handle never given or already closed. The pointer holds until that handle is closed
// or another tree is installed.
open_file *file_of(scripted_system &system, system_handle handle)
{
    const auto found = system.handles.find(handle.value);
    return found == system.handles.end() ? nullptr : &found->second;
}

// The path of entry name of an open directory, as the log shows it.
std::string entry_path(scripted_system &system, system_handle directory, const std::string &name)
{
    const open_file *file = file_of(system, directory);
    return (file != nullptr ? system.tree.nodes[file->node].path : std::string("?")) + '/' + name;
}

// Waits for the turn of a read of the ordered file: one at an ordered
// offset waits for the reads before it, any other for all of them.
void wait_for_turn(scripted_system &system, std::unique_lock<std::mutex> &lock, std::int64_t offset)
{
    const std::vector<std::int64_t> &order = system.tree.ordered_offsets;
    const auto place = std::find(order.begin(), order.end(), offset);
    // An offset that is not listed gets order.size(), the turn reached once all ordered reads are
    // done. With offsets {4096, 0}, a read at 0 waits for turn 1 and one at 8192 for turn 2. Each
    // listed offset can be read once only: its turn does not come back.
    const std::size_t turn = static_cast<std::size_t>(place - order.begin());
    system.turn_taken.wait(lock, [&] { return system.turn == turn && system.called_again; });
}

// Called once the read's result and its scripted changes are in place. The turn moves on at once,
// but the next reader stays blocked until this thread makes another noted call. Offsets that are
// not listed change nothing.
void take_turn(scripted_system &system, std::int64_t offset)
{
    const std::vector<std::int64_t> &order = system.tree.ordered_offsets;
    if (std::find(order.begin(), order.end(), offset) == order.end())
        return;
    ++system.turn;
    system.last_reader = std::this_thread::get_id();
    system.called_again = false;
}

// Shared by read_next, which passes no offset and uses the handle's position, and read_at. The
// order matters: note the call, wait for the turn, produce the bytes, then apply the changes
// scripted for after this read.
int read_bytes(system_handle handle, std::optional<std::int64_t> offset, unsigned char *buffer,
               std::size_t size, std::size_t *length)
{
    scripted_system &system = active();
    std::unique_lock<std::mutex> lock(system.mutex);
    open_file *file = file_of(system, handle);
    if (file == nullptr)
        return EBADF;
    scripted_tree &tree = system.tree;
    scripted_tree::node &node = tree.nodes[file->node];
    // Must come before wait_for_turn: a thread making two ordered reads in a row releases its own
    // first one here, and would otherwise wait for itself.
    note_call(system, "read " + node.path);
    if (node.kind == scripted_kind::directory)
        return EISDIR;
    const std::int64_t at = offset ? *offset : file->position;
    // Node 0 is the root directory, so 0 can stand for no ordered file.
    const bool ordered = tree.ordered_file != 0 && file->node == tree.ordered_file;
    if (ordered)
        wait_for_turn(system, lock, at);
    int error = 0;
    *length = 0;
    // Only the offset where a read starts is tested, against from inclusive and to exclusive. With
    // a failure from 4096 to 8192, a read at 4096 fails, while one at 0 succeeds even if it is
    // long enough to run into the range.
    for (const scripted_tree::read_failure &failure : tree.read_failures)
        if (failure.file == file->node && failure.from <= at && at < failure.to)
            error = failure.error;
    if (error == 0) {
        // Reads reach the unseen bytes that query_status leaves out: with size 100 and unseen 20,
        // a read at 110 can get 10 bytes. Past the end the difference is negative, and the clamp
        // makes it an end of file of length 0.
        const std::int64_t left = std::max<std::int64_t>(0, node.size + node.unseen - at);
        *length = static_cast<std::size_t>(std::min<std::int64_t>(left, std::int64_t(size)));
        // One division a read, not one a byte: a 64-bit one is a call of the
        // C library's on 32-bit processors, slow under an emulator.
        const std::int64_t period = node.period;
        // The byte at offset n is n modulo the period, whatever the read sizes: with period 3, a
        // read at 4 gives 1, 2, 0, 1. The period must not be 0, even for an empty file.
        std::int64_t value = at % period;
        for (std::size_t i = 0; i < *length; ++i) {
            buffer[i] = static_cast<unsigned char>(value);
            if (++value == period)
                value = 0;
        }
        if (!offset)
            file->position += std::int64_t(*length);
    }
    // Counts reads through all handles of the file, failed ones and those at the end included. The
    // bytes are already in the buffer, so a change after read 1 shows from read 2 on.
    ++node.reads;
    for (const scripted_tree::read_event &event : tree.read_events)
        if (event.file == file->node && event.count == node.reads) {
            (event.change.status_lags ? node.unseen : node.size) += event.change.growth;
            node.modified += event.change.time_step;
        }
    if (ordered)
        take_turn(system, at);
    system.turn_taken.notify_all();
    return error;
}

} // namespace

// The root is node 0, where find starts. Its device is not 0, because add takes 0 to mean the
// parent's device.
scripted_tree::scripted_tree()
{
    nodes.push_back({scripted_kind::directory, ".", 1});
}

// Walks down from the root and returns nodes.size() when a name is missing or a step leads through
// something other than a directory, links included. An empty path is the root.
std::size_t scripted_tree::find(const std::string &path) const
{
    std::size_t at = 0;
    for (const std::string &name : split(path)) {
        if (nodes[at].kind != scripted_kind::directory)
            return nodes.size();
        const std::optional<std::size_t> next = entry_of(*this, at, name);
        if (!next)
            return nodes.size();
        at = *next;
    }
    return at;
}

// For building scripts: a mistyped path throws here instead of leaving an event that never fires.
std::size_t scripted_tree::existing(const std::string &path) const
{
    const std::size_t at = find(path);
    if (at == nodes.size())
        throw std::invalid_argument("no such scripted path: " + path);
    return at;
}

// Parents must be added before their entries, or existing throws. Device 0 inherits the parent's;
// another value makes the entry look like a mount point, and what is added below inherits it.
std::size_t scripted_tree::add(const std::string &path, scripted_kind kind, std::uint64_t device)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t parent = slash == std::string::npos ? 0 : existing(path.substr(0, slash));
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    nodes.push_back({kind, path, device != 0 ? device : nodes[parent].device});
    // Indexed afresh, since the push_back above may have moved the nodes.
    nodes[parent].entries.emplace_back(name, nodes.size() - 1);
    return nodes.size() - 1;
}

void scripted_tree::add_directory(const std::string &path, std::uint64_t device)
{
    add(path, scripted_kind::directory, device);
}

void scripted_tree::add_file(const std::string &path, std::int64_t size, unsigned period)
{
    node &added = nodes[add(path, scripted_kind::regular, 0)];
    added.size = size;
    added.period = period;
}

void scripted_tree::add_special(const std::string &path, scripted_kind kind)
{
    add(path, kind, 0);
}

// The count starts at 1 and covers the file's reads through every handle.
void scripted_tree::after_read(const std::string &path, int count, const scripted_change &change)
{
    read_events.push_back({existing(path), count, change});
}

// The name is not checked here; the event stays pending until a listing of the directory finds
// such an entry.
void scripted_tree::after_listing(const std::string &directory, const std::string &name,
                                  scripted_kind kind)
{
    listing_events.push_back({existing(directory), name, kind});
}

void scripted_tree::fail_reads(const std::string &path, std::int64_t from, std::int64_t to,
                               int error)
{
    read_failures.push_back({existing(path), from, to, error});
}

// One file at a time: a second call replaces the first's order.
void scripted_tree::order_reads(const std::string &path, std::vector<std::int64_t> offsets)
{
    ordered_file = existing(path);
    ordered_offsets = std::move(offsets);
}

// Call it with no scan running: handle numbers start again, so one kept from the old tree could
// name a file of the new. last_reader can stay, as called_again makes it ignored.
void install_scripted_tree(scripted_tree tree)
{
    scripted_system &system = active();
    std::lock_guard<std::mutex> lock(system.mutex);
    system.tree = std::move(tree);
    system.handles.clear();
    system.next_handle = first_handle;
    system.calls.clear();
    system.turn = 0;
    system.called_again = true;
}

std::vector<std::string> scripted_calls()
{
    scripted_system &system = active();
    std::lock_guard<std::mutex> lock(system.mutex);
    return system.calls;
}

int open_path(const std::string &path, system_handle *handle)
{
    scripted_system &system = active();
    std::lock_guard<std::mutex> lock(system.mutex);
    note_call(system, "open_path " + path);
    const scripted_tree &tree = system.tree;
    const std::size_t node = tree.find(path);
    // A link named by path acts like a dangling one.
    if (node == tree.nodes.size() || tree.nodes[node].kind == scripted_kind::link)
        return ENOENT;
    if (tree.nodes[node].kind == scripted_kind::socket)
        return ENXIO;
    return give_handle(system, node, handle);
}

// No test reads the standard input: it is closed, every call on it EBADF.
system_handle standard_input()
{
    return {0};
}

namespace {

// What both opens of an entry share, under the lock: the call noted, then
// EBADF, ENOENT or ELOOP (no link is followed), else the entry's kind
// checked by refuse (an errno, 0 to open it).
int open_named_entry(const char *call, system_handle directory, const std::string &name,
                     int (*refuse)(scripted_kind), system_handle *handle)
{
    scripted_system &system = active();
    std::lock_guard<std::mutex> lock(system.mutex);
    const scripted_tree &tree = system.tree;
    // Noted before the handle is checked, so an open in a closed directory is still logged, as
    // "?/name".
    note_call(system, std::string(call) + " " + entry_path(system, directory, name));
    const open_file *parent = file_of(system, directory);
    if (parent == nullptr)
        return EBADF;
    const std::optional<std::size_t> node = entry_of(tree, parent->node, name);
    if (!node)
        return ENOENT;
    // Tested before refuse, so open_directory_entry reports a link as ELOOP, not ENOTDIR.
    if (tree.nodes[*node].kind == scripted_kind::link)
        return ELOOP;
    if (const int refused = refuse(tree.nodes[*node].kind); refused != 0)
        return refused;
    return give_handle(system, *node, handle);
}

} // namespace

int open_entry(system_handle directory, const std::string &name, system_handle *handle)
{
    return open_named_entry(
        "open_entry", directory, name,
        [](scripted_kind kind) { return kind == scripted_kind::socket ? ENXIO : 0; }, handle);
}

int open_directory_entry(system_handle directory, const std::string &name, system_handle *handle)
{
    return open_named_entry(
        "open_directory_entry", directory, name,
        [](scripted_kind kind) { return kind != scripted_kind::directory ? ENOTDIR : 0; }, handle);
}

// Shows the node as it is now, not as it was when opened, so scripted changes reach handles
// already open.
int query_status(system_handle handle, file_status *status)
{
    scripted_system &system = active();
    std::lock_guard<std::mutex> lock(system.mutex);
    const open_file *file = file_of(system, handle);
    if (file == nullptr)
        return EBADF;
    const scripted_tree::node &node = system.tree.nodes[file->node];
    note_call(system, "status " + node.path);
    status->kind = node.kind == scripted_kind::regular     ? file_kind::regular
                   : node.kind == scripted_kind::directory ? file_kind::directory
                                                           : file_kind::other;
    // Leaves out unseen, which is how a status lags behind what reads find.
    status->size = node.kind == scripted_kind::regular ? node.size : 0;
    status->device = node.device;
    // The node's index: equal for every handle on one entry, different between entries.
    status->identity = file->node;
    status->modified = node.modified;
    return 0;
}

// Gives the entries in the order they were added, unsorted, then applies the changes scripted for
// after this listing.
int list_directory(system_handle directory, std::vector<directory_entry> *entries)
{
    scripted_system &system = active();
    std::lock_guard<std::mutex> lock(system.mutex);
    const open_file *file = file_of(system, directory);
    if (file == nullptr)
        return EBADF;
    scripted_tree &tree = system.tree;
    note_call(system, "list " + tree.nodes[file->node].path);
    if (tree.nodes[file->node].kind != scripted_kind::directory)
        return ENOTDIR;
    entries->clear();
    for (const auto &[name, node] : tree.nodes[file->node].entries) {
        const scripted_kind kind = tree.nodes[node].kind;
        entries->push_back({name, kind == scripted_kind::regular     ? entry_hint::regular
                                  : kind == scripted_kind::directory ? entry_hint::directory
                                                                     : entry_hint::other});
    }
    // The hints are already copied out, so the caller holds the old kind while its next open meets
    // the new one. Each event fires once and is erased; one for another directory or a missing
    // name is kept.
    auto &events = tree.listing_events;
    for (auto event = events.begin(); event != events.end();) {
        const std::optional<std::size_t> node =
            event->directory == file->node ? entry_of(tree, file->node, event->name) : std::nullopt;
        if (!node) {
            ++event;
            continue;
        }
        tree.nodes[*node].kind = event->kind;
        tree.nodes[*node].size = 0;
        tree.nodes[*node].unseen = 0;
        event = events.erase(event);
    }
    return 0;
}

int read_next(system_handle handle, unsigned char *buffer, std::size_t size, std::size_t *length)
{
    return read_bytes(handle, std::nullopt, buffer, size, length);
}

int read_at(system_handle handle, std::int64_t offset, unsigned char *buffer, std::size_t size,
            std::size_t *length)
{
    return read_bytes(handle, offset, buffer, size, length);
}

void close_handle(system_handle handle)
{
    scripted_system &system = active();
    std::lock_guard<std::mutex> lock(system.mutex);
    const open_file *file = file_of(system, handle);
    // The path is looked up before the erase, which ends the life of what file points to. An
    // unknown handle is logged as "close ?" and erases nothing.
    note_call(system,
              "close " + (file != nullptr ? system.tree.nodes[file->node].path : std::string("?")));
    system.handles.erase(handle.value);
}

bool error_is_terminal()
{
    return false;
}

bool output_is_terminal()
{
    return false;
}

int terminal_width()
{
    return 0;
}

// The same limit that give_handle enforces, standard streams included.
std::size_t open_file_limit()
{
    scripted_system &system = active();
    std::lock_guard<std::mutex> lock(system.mutex);
    return static_cast<std::size_t>(system.tree.handle_limit);
}

// Nothing of the process's own is closed under a script.
void fill_closed_standard_descriptors() {}

// A scripted tree lies on no pseudo file system.
bool on_pseudo_file_system(system_handle)
{
    return false;
}

// Fixed, so that it does not vary with the machine running the tests.
unsigned processor_count()
{
    return 4;
}
