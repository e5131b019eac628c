// What entropy-scan asks of the operating system, behind one face: opening
// files and directories, listing, reading, and a few queries. Names and paths
// are UTF-8 byte strings on every system (on POSIX systems, the bytes as they
// are); failures are errno values (0 for success), so that messages read the
// same everywhere through strerror.
#ifndef ENTROPY_SCAN_FILE_SYSTEM_H
#define ENTROPY_SCAN_FILE_SYSTEM_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// An open file or directory. Only the system unit looks inside: a descriptor
// on POSIX systems, a HANDLE's bits on Windows.
struct system_handle {
    std::intptr_t value;
};

enum class file_kind { regular, directory, other };

struct file_status {
    file_kind kind;
    std::int64_t size;      // bytes, for a regular file; 0 for others
    std::uint64_t device;   // the file system holding the file
    std::uint64_t identity; // the file within its file system (inode, file index)
    std::int64_t modified;  // last modification, in nanoseconds since 1970
};

// What the listing says of an entry before it is opened. A hint only: the
// status of the open handle decides.
enum class entry_hint { unknown, regular, directory, other };

struct directory_entry {
    std::string name; // one name, no separator
    entry_hint hint;
};

// Opens /dev/null on each of the standard descriptors 0, 1 and 2 that is
// closed, with the access that fails as a closed one does (0 for writing
// only, 1 and 2 for reading only), so that no file opened later takes its
// place. Nothing to do on Windows, whose handles are not numbered so.
void fill_closed_standard_descriptors();

// Opens a path named on the command line for reading, as a plain open does:
// symbolic links followed, a FIFO or a device waited on and read like a file.
// Never makes a terminal the controlling one; the handle is not inherited.
// A directory opens too, so that it can be listed.
int open_path(const std::string &path, system_handle *handle);

// The standard input, already open. Never closed.
system_handle standard_input();

// Opens the entry name of directory for reading without following a
// symbolic link (ELOOP or ENXIO then, or any error: the caller skips those
// two), without waiting on a FIFO or a device, never as the controlling
// terminal, not inherited. On Windows no reparse point is followed.
int open_entry(system_handle directory, const std::string &name, system_handle *handle);

// Opens the entry name of directory as a directory that can be listed,
// without following a symbolic link or reparse point: an error (ELOOP,
// ENOTDIR...) when name is not a directory itself.
int open_directory_entry(system_handle directory, const std::string &name, system_handle *handle);

// The status of the open file, from the handle, never from a name.
int query_status(system_handle handle, file_status *status);

// Every entry of a directory just opened, but "." and "..", in the order the
// system gives them. The handle stays open and can be opened from again, but
// not listed again.
int list_directory(system_handle directory, std::vector<directory_entry> *entries);

// Reads up to size bytes at the file's current position into buffer, moving
// the position; *length is what was read, 0 at end-of-file. Interrupted
// calls are retried.
int read_next(system_handle handle, unsigned char *buffer, std::size_t size, std::size_t *length);

// Reads up to size bytes at offset into buffer, leaving the position alone,
// from several threads at once; *length as for read_next.
int read_at(system_handle handle, std::int64_t offset, unsigned char *buffer, std::size_t size,
            std::size_t *length);

// Whether the open file or directory lies on a pseudo file system, one
// that the kernel makes up as it is read (procfs, sysfs, debugfs, cgroup
// and the like): its sizes are no byte counts, and its trees may hold files
// that never end. Told by the file system's type on Linux; false elsewhere,
// and where the type cannot be read.
bool on_pseudo_file_system(system_handle handle);

// Closes a handle that open_path, open_entry or open_directory_entry gave.
void close_handle(system_handle handle);

// Whether standard error is a terminal (a console on Windows).
bool error_is_terminal();

// Whether standard output is a terminal (a console on Windows).
bool output_is_terminal();

// The columns of the terminal that standard output is, or 0 when it is none.
int terminal_width();

// The most files the program may have open at once: the soft limit of
// open descriptors on POSIX systems; on Windows, whose handles have no such
// limit, the largest number.
std::size_t open_file_limit();

// The number of processors the program may run on, at least 1: those of
// its affinity mask on Linux and Windows, on Linux no more than a cgroup's
// CPU quota allows, rounded up; elsewhere those of the machine.
unsigned processor_count();

#endif
