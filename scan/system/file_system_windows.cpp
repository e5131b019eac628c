// Windows: every entry of a walk opened through ntdll relative to its
// directory's handle, never by a path looked up again, and with no reparse
// point (symbolic link, junction, mount point) followed. Names are UTF-16
// to the system and UTF-8 here; a name with a lone surrogate, which Windows
// allows, keeps it encoded as UTF-8 would encode the code point (WTF-8), so
// that the name opens again and messages show those bytes escaped.
#include "file_system.h"

#include <windows.h>
#include <winternl.h>

#include <ntstatus.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Not in MinGW's winternl.h.
extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE file, HANDLE event, PIO_APC_ROUTINE apc,
                                               PVOID apc_context, PIO_STATUS_BLOCK status,
                                               PVOID buffer, ULONG length,
                                               FILE_INFORMATION_CLASS information_class,
                                               BOOLEAN single_entry, PUNICODE_STRING pattern,
                                               BOOLEAN restart_scan);

namespace {

// What a system_handle points to. Files are opened for overlapped reads, so
// that read_at leaves the position alone and several threads read at once,
// where a synchronous handle would have the system take them one at a time:
// read_next keeps the position itself.
struct open_file {
    HANDLE handle;
    bool own_position; // false for the standard input, read where it stands
    std::int64_t position;
};

open_file &file_of(system_handle handle)
{
    return *reinterpret_cast<open_file *>(handle.value);
}

int give(HANDLE handle, system_handle *result)
{
    result->value = reinterpret_cast<std::intptr_t>(new open_file{handle, true, 0});
    return 0;
}

// The errno value whose strerror tells the reason best.
int errno_of(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_PRIVILEGE_NOT_HELD:
        return EACCES;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_CANT_RESOLVE_FILENAME:
        return ELOOP;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER:
        return EINVAL;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_NO_SYSTEM_RESOURCES:
        return ENOMEM;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    default:
        return EIO;
    }
}

int errno_of_status(NTSTATUS status)
{
    return errno_of(RtlNtStatusToDosError(status));
}

void append_utf8(std::uint32_t code_point, std::string *bytes)
{
    if (code_point < 0x80) {
        *bytes += static_cast<char>(code_point);
        return;
    }
    int continuations = code_point < 0x800 ? 1 : code_point < 0x10000 ? 2 : 3;
    const unsigned lead_marks[] = {0, 0xC0, 0xE0, 0xF0};
    *bytes += static_cast<char>(lead_marks[continuations] | (code_point >> (6 * continuations)));
    while (continuations-- > 0)
        *bytes += static_cast<char>(0x80 | ((code_point >> (6 * continuations)) & 0x3F));
}

bool is_high_surrogate(std::uint32_t unit)
{
    return unit >= 0xD800 && unit < 0xDC00;
}

bool is_low_surrogate(std::uint32_t unit)
{
    return unit >= 0xDC00 && unit < 0xE000;
}

// UTF-16 from the system as UTF-8, a lone surrogate as WTF-8.
std::string narrow(const wchar_t *units, std::size_t length)
{
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i) {
        std::uint32_t code_point = units[i];
        if (is_high_surrogate(code_point) && i + 1 < length && is_low_surrogate(units[i + 1]))
            code_point = 0x10000 + ((code_point - 0xD800) << 10) + (units[++i] - 0xDC00);
        append_utf8(code_point, &bytes);
    }
    return bytes;
}

// UTF-8 (WTF-8) as UTF-16; false where the bytes are neither, or hold a
// NUL, as no name on Windows can. A surrogate pair written as two
// sequences is refused too, so that one name has one form.
bool widen(std::string_view bytes, std::wstring *wide)
{
    wide->clear();
    bool after_high_surrogate = false;
    while (!bytes.empty()) {
        const auto lead = static_cast<unsigned char>(bytes[0]);
        const std::size_t length = lead < 0x80   ? 1
                                   : lead < 0xC2 ? 0
                                   : lead < 0xE0 ? 2
                                   : lead < 0xF0 ? 3
                                   : lead < 0xF5 ? 4
                                                 : 0;
        if (length == 0 || lead == 0 || bytes.size() < length)
            return false;
        std::uint32_t code_point = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(bytes[i]);
            if ((next & 0xC0) != 0x80)
                return false;
            code_point = (code_point << 6) | (next & 0x3F);
        }
        const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code_point < smallest[length] || code_point > 0x10FFFF ||
            (after_high_surrogate && is_low_surrogate(code_point)))
            return false;
        after_high_surrogate = is_high_surrogate(code_point);
        if (code_point < 0x10000) {
            *wide += static_cast<wchar_t>(code_point);
        } else {
            *wide += static_cast<wchar_t>(0xD800 + ((code_point - 0x10000) >> 10));
            *wide += static_cast<wchar_t>(0xDC00 + ((code_point - 0x10000) & 0x3FF));
        }
        bytes.remove_prefix(length);
    }
    return true;
}

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens name inside directory as the system's own open does, but relative
// to the handle: the parent is never looked up again by its path. A
// reparse point opens as itself, and is then refused.
int open_relative(system_handle directory, const std::string &name, ACCESS_MASK access,
                  ULONG options, system_handle *handle)
{
    std::wstring wide;
    if (!widen(name, &wide) || wide.find(L'\\') != std::wstring::npos)
        return EINVAL;
    if (wide.size() > 0x7FFF)
        return ENAMETOOLONG;
    UNICODE_STRING unicode_name;
    unicode_name.Buffer = wide.data();
    unicode_name.Length = static_cast<USHORT>(wide.size() * sizeof(wchar_t));
    unicode_name.MaximumLength = unicode_name.Length;
    // Exactly the listed name: without OBJ_CASE_INSENSITIVE, a directory
    // that tells case apart opens no other entry. No OBJ_INHERIT.
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &unicode_name, 0, file_of(directory).handle, nullptr);
    IO_STATUS_BLOCK io;
    HANDLE opened;
    const NTSTATUS status =
        NtCreateFile(&opened, access | FILE_READ_ATTRIBUTES | SYNCHRONIZE, &attributes, &io,
                     nullptr, 0, share_all, FILE_OPEN,
                     options | FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT, nullptr, 0);
    if (!NT_SUCCESS(status))
        return errno_of_status(status);
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(opened, &information)) {
        const int error = errno_of(GetLastError());
        CloseHandle(opened);
        return error;
    }
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        CloseHandle(opened);
        return ELOOP;
    }
    return give(opened, handle);
}

// Waits for an overlapped call on handle, whose event is overlapped's.
DWORD finish_overlapped(HANDLE handle, OVERLAPPED *overlapped, DWORD *transferred)
{
    if (!GetOverlappedResult(handle, overlapped, transferred, TRUE))
        return GetLastError();
    return ERROR_SUCCESS;
}

// A pipe whose writer has gone and a read past the end both end the file.
int read_result(DWORD error, DWORD got, std::size_t *length)
{
    if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE)
        got = 0;
    else if (error != ERROR_SUCCESS)
        return errno_of(error);
    *length = got;
    return 0;
}

// ReadFile takes a DWORD count; a read may give less than asked anyway.
DWORD read_size(std::size_t size)
{
    return static_cast<DWORD>(std::min<std::size_t>(size, std::size_t{1} << 30));
}

} // namespace

void fill_closed_standard_descriptors() {}

int open_path(const std::string &path, system_handle *handle)
{
    std::wstring wide;
    if (!widen(path, &wide))
        return EINVAL;
    // Backup semantics: a directory opens too.
    const HANDLE opened = CreateFileW(wide.c_str(), GENERIC_READ, share_all, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (opened == INVALID_HANDLE_VALUE)
        return errno_of(GetLastError());
    return give(opened, handle);
}

system_handle standard_input()
{
    static open_file input{GetStdHandle(STD_INPUT_HANDLE), false, 0};
    return {reinterpret_cast<std::intptr_t>(&input)};
}

int open_entry(system_handle directory, const std::string &name, system_handle *handle)
{
    return open_relative(directory, name, GENERIC_READ, 0, handle);
}

int open_directory_entry(system_handle directory, const std::string &name, system_handle *handle)
{
    return open_relative(directory, name, FILE_LIST_DIRECTORY, FILE_DIRECTORY_FILE, handle);
}

int query_status(system_handle handle, file_status *status)
{
    const HANDLE file = file_of(handle).handle;
    *status = {file_kind::other, 0, 0, 0, 0};
    // A pipe, a console or the NUL device has no more to tell. An unknown
    // type with an error is a handle that does not work.
    const DWORD type = GetFileType(file);
    if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR)
        return errno_of(GetLastError());
    if (type != FILE_TYPE_DISK)
        return 0;
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(file, &information)) {
        // The standard input may come without the right to its attributes
        // (under Wine, made from a descriptor of the host, it answers no
        // query): it is read as a stream all the same.
        if (!file_of(handle).own_position)
            return 0;
        return errno_of(GetLastError());
    }
    const bool directory = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    status->kind = directory ? file_kind::directory : file_kind::regular;
    if (!directory)
        status->size = static_cast<std::int64_t>((std::uint64_t{information.nFileSizeHigh} << 32) |
                                                 information.nFileSizeLow);
    status->device = information.dwVolumeSerialNumber;
    status->identity =
        (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
    // 100-nanosecond ticks since 1601.
    const std::int64_t ticks = static_cast<std::int64_t>(
        (std::uint64_t{information.ftLastWriteTime.dwHighDateTime} << 32) |
        information.ftLastWriteTime.dwLowDateTime);
    status->modified = (ticks - 116444736000000000) * 100;
    return 0;
}

int list_directory(system_handle directory, std::vector<directory_entry> *entries)
{
    const HANDLE handle = file_of(directory).handle;
    entries->clear();
    // Aligned as the records in it are.
    alignas(LARGE_INTEGER) unsigned char buffer[64 * 1024];
    int error = 0;
    for (BOOLEAN restart = TRUE;; restart = FALSE) {
        IO_STATUS_BLOCK io;
        NTSTATUS status =
            NtQueryDirectoryFile(handle, nullptr, nullptr, nullptr, &io, buffer, sizeof buffer,
                                 FileDirectoryInformation, FALSE, nullptr, restart);
        // On an overlapped handle the query may still run: with no event
        // (which Wine does not take here), the handle is signalled when it
        // ends, and nothing else reads a directory's handle.
        if (status == STATUS_PENDING) {
            WaitForSingleObject(handle, INFINITE);
            status = io.Status;
        }
        if (status == STATUS_NO_MORE_FILES)
            break;
        if (!NT_SUCCESS(status)) {
            error = errno_of_status(status);
            break;
        }
        for (std::size_t offset = 0;;) {
            const auto *entry =
                reinterpret_cast<const FILE_DIRECTORY_INFORMATION *>(buffer + offset);
            const std::string name =
                narrow(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            const ULONG attributes = entry->FileAttributes;
            // A reparse point is never opened in a walk.
            const entry_hint hint =
                (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? entry_hint::other
                : (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0   ? entry_hint::directory
                                                                 : entry_hint::regular;
            if (name != "." && name != "..")
                entries->push_back({name, hint});
            if (entry->NextEntryOffset == 0)
                break;
            offset += entry->NextEntryOffset;
        }
    }
    return error;
}

int read_next(system_handle handle, unsigned char *buffer, std::size_t size, std::size_t *length)
{
    open_file &file = file_of(handle);
    if (file.own_position) {
        const int error = read_at(handle, file.position, buffer, size, length);
        if (error == 0)
            file.position += static_cast<std::int64_t>(*length);
        return error;
    }
    DWORD got = 0;
    const DWORD error = ReadFile(file.handle, buffer, read_size(size), &got, nullptr)
                            ? ERROR_SUCCESS
                            : GetLastError();
    return read_result(error, got, length);
}

int read_at(system_handle handle, std::int64_t offset, unsigned char *buffer, std::size_t size,
            std::size_t *length)
{
    const HANDLE file = file_of(handle).handle;
    OVERLAPPED overlapped{};
    overlapped.Offset = static_cast<DWORD>(offset);
    overlapped.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    // An event of the call's own: the file's handle, signalled when any of
    // the reads ends, would not say which one.
    overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (overlapped.hEvent == nullptr)
        return errno_of(GetLastError());
    DWORD got = 0;
    DWORD error = ERROR_SUCCESS;
    if (!ReadFile(file, buffer, read_size(size), nullptr, &overlapped))
        error = GetLastError();
    if (error == ERROR_SUCCESS || error == ERROR_IO_PENDING)
        error = finish_overlapped(file, &overlapped, &got);
    CloseHandle(overlapped.hEvent);
    return read_result(error, got, length);
}

bool on_pseudo_file_system(system_handle)
{
    return false;
}

void close_handle(system_handle handle)
{
    open_file *file = &file_of(handle);
    CloseHandle(file->handle);
    delete file;
}

bool error_is_terminal()
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

std::size_t open_file_limit()
{
    return SIZE_MAX;
}

bool output_is_terminal()
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

unsigned processor_count()
{
    DWORD_PTR process_mask = 0;
    DWORD_PTR system_mask = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) ||
        process_mask == 0)
        return 1;
    return static_cast<unsigned>(std::popcount(process_mask));
}
