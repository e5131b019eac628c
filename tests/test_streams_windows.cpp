// Windows, which has neither fmemopen nor fopencookie nor a lock to try:
// the bytes go to a temporary file, the failing stream reads from a named
// pipe that breaks, and another thread is given time to take the lock.
#include "test_streams.h"

#include <windows.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <io.h>
#include <string>
#include <thread>

// A read from a pipe whose server has gone fails with
// ERROR_PIPE_NOT_CONNECTED, which msvcrt names EINVAL.
const int failed_read_error = EINVAL;

// msvcrt's "D" deletes the file when the stream closes. tmpfile() is no
// stand-in: msvcrt puts its file in the root of the current drive, where a
// user may not write.
std::FILE *open_byte_stream(std::string &bytes)
{
    wchar_t folder[MAX_PATH + 1];
    wchar_t path[MAX_PATH];
    if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"ent", 0, path) == 0)
        return nullptr;
    std::FILE *stream = _wfopen(path, L"w+bD");
    if (stream == nullptr)
        return nullptr;
    if (std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size() ||
        std::fseek(stream, 0, SEEK_SET) != 0) {
        std::fclose(stream);
        return nullptr;
    }
    return stream;
}

// The stream reads "abc" from a pipe into its buffer and takes the first
// byte back with ungetc; then the server disconnects. The count takes the
// three bytes from the buffer, and the next read fails, where a pipe closed
// by its writer would read as the end of the file. All in this thread: a
// server in another, waiting for the bytes to be read before it breaks the
// pipe, raced with the reads under Wine.
std::FILE *open_stream_failing_after_abc()
{
    const std::wstring name =
        L"\\\\.\\pipe\\entropy-read-then-fail-" + std::to_wstring(GetCurrentProcessId());
    const HANDLE server = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND,
                                           PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    if (server == INVALID_HANDLE_VALUE)
        return nullptr;
    std::FILE *stream = nullptr;
    const HANDLE client =
        CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD written = 0;
    if (client != INVALID_HANDLE_VALUE &&
        (ConnectNamedPipe(server, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED) &&
        WriteFile(server, "abc", 3, &written, nullptr) && written == 3) {
        const int descriptor =
            _open_osfhandle(reinterpret_cast<intptr_t>(client), _O_RDONLY | _O_BINARY);
        stream = descriptor < 0 ? nullptr : _fdopen(descriptor, "rb");
        // One read takes all that the pipe holds.
        if (stream != nullptr && std::ungetc(std::fgetc(stream), stream) != 'a') {
            std::fclose(stream);
            stream = nullptr;
        }
    }
    DisconnectNamedPipe(server);
    CloseHandle(server);
    return stream;
}

// _lock_file has no form that tries: the other thread gets ten seconds. A
// lock never released leaves that thread waiting until the test ends.
bool another_thread_can_lock(std::FILE *stream)
{
    std::packaged_task<void()> take([stream] {
        _lock_file(stream);
        _unlock_file(stream);
    });
    std::future<void> taken = take.get_future();
    std::thread other(std::move(take));
    const bool released = taken.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (released)
        other.join();
    else
        other.detach();
    return released;
}
