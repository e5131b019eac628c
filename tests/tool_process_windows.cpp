// Windows: the tool is started with CreateProcessW, its command line built
// so that the C runtime splits it back into exactly the test's argv, its
// standard streams files that it inherits, or its standard error a pipe
// that keeps each write apart.
#include "tool_process.h"

#include <windows.h>

#include <cerrno>
#include <cstddef>
#include <functional>
#include <random>
#include <stdexcept>
#include <string_view>

namespace fs = std::filesystem;

const int directory_open_error = EACCES;
const int control_name_error = EINVAL;
const int long_name_error = ENOENT;
const int unwritable_output_error = EBADF;

namespace {

// UTF-8 as Windows takes names, in UTF-16. A char string would not do for
// paths: libstdc++ widens it byte by byte, whatever the code page.
std::wstring widen(std::string_view utf8)
{
    if (utf8.empty())
        return {};
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                           static_cast<int>(utf8.size()), nullptr, 0);
    if (length == 0)
        throw std::invalid_argument("not UTF-8, so not on a Windows command line: " +
                                    std::string(utf8));
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                        wide.data(), length);
    return wide;
}

// The program name ends at the first space or tab, or, when it starts with a
// double quote, at the next one; backslashes are plain characters in it.
void append_program_name(std::wstring *line, std::string_view name)
{
    if (name.find('"') != std::string_view::npos)
        throw std::invalid_argument("argv[0] with a double quote: " + std::string(name));
    const bool quoted = name.empty() || name.find_first_of(" \t") != std::string_view::npos;
    if (quoted)
        *line += L'"';
    *line += widen(name);
    if (quoted)
        *line += L'"';
}

// Every later argument: quoted where it is empty or holds a space, tab or
// double quote. Inside quotes, backslashes count only before a double quote:
// 2n of them then stand for n, and 2n + 1 for n and a literal quote.
void append_argument(std::wstring *line, std::string_view argument)
{
    *line += L' ';
    const std::wstring wide = widen(argument);
    if (!wide.empty() && wide.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        *line += wide;
        return;
    }
    *line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : wide) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line->append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        *line += c;
    }
    // The closing quote must not be escaped by the backslashes before it.
    line->append(2 * backslashes, L'\\');
    *line += L'"';
}

// A file handle that the tool inherits, closed when this goes.
class inherited_handle {
public:
    inherited_handle(const fs::path &path, DWORD access, DWORD disposition)
    {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        handle_ = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                              disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    inherited_handle(const inherited_handle &) = delete;
    inherited_handle &operator=(const inherited_handle &) = delete;
    ~inherited_handle()
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
    }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

// A message-mode pipe: each WriteFile to the end that the tool inherits
// arrives at this end as one message.
class message_pipe {
public:
    message_pipe()
    {
        static long made = 0;
        const std::wstring name = L"\\\\.\\pipe\\entropy-cli-stderr-" +
                                  std::to_wstring(GetCurrentProcessId()) + L"-" +
                                  std::to_wstring(++made);
        reader_ = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND,
                                   PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT |
                                       PIPE_REJECT_REMOTE_CLIENTS,
                                   1, 0, 0, 0, nullptr);
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        writer_ = CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inherit, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    message_pipe(const message_pipe &) = delete;
    message_pipe &operator=(const message_pipe &) = delete;
    ~message_pipe()
    {
        close_writer();
        if (reader_ != INVALID_HANDLE_VALUE)
            CloseHandle(reader_);
    }
    HANDLE writer() const { return writer_; }

    // Once the tool holds the only writer, the pipe breaks when it exits.
    void close_writer()
    {
        if (writer_ != INVALID_HANDLE_VALUE)
            CloseHandle(writer_);
        writer_ = INVALID_HANDLE_VALUE;
    }

    // Reads until the pipe breaks: the messages' bytes, and how many there were.
    std::string read_all(long *messages) const
    {
        std::string text;
        *messages = 0;
        char buffer[65536];
        for (;;) {
            DWORD read = 0;
            const bool whole = ReadFile(reader_, buffer, sizeof buffer, &read, nullptr);
            if (!whole && GetLastError() != ERROR_MORE_DATA)
                break;
            text.append(buffer, read);
            if (whole)
                ++*messages;
        }
        return text;
    }

private:
    HANDLE reader_;
    HANDLE writer_;
};

// Starts the tool in dir with its standard streams, and gives its exit
// status once it has ended, or -1 if it could not start.
int run_to_end(const char *program, const std::vector<const char *> &argv, const fs::path &dir,
               HANDLE out, HANDLE err, const std::function<void()> &while_running)
{
    if (argv.empty())
        throw std::invalid_argument("Windows starts no program without argv[0]");
    std::wstring line;
    append_program_name(&line, argv.front());
    for (std::size_t i = 1; i < argv.size(); ++i)
        append_argument(&line, argv[i]);

    const inherited_handle in(L"NUL", GENERIC_READ, OPEN_EXISTING);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.get();
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    // The program is named apart from the command line, so argv[0] can be
    // anything. DETACHED_PROCESS: no console, which the tool does not need
    // with its streams redirected; a console of its own (under Wine, a
    // conhost) would inherit the handles and hold the files open.
    const std::wstring wide_program = widen(program);
    if (!CreateProcessW(wide_program.c_str(), line.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS,
                        nullptr, dir.c_str(), &startup, &process)) {
        ADD_FAILURE() << "cannot start " << program << ": error " << GetLastError();
        return -1;
    }
    CloseHandle(process.hThread);
    while_running();
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    return static_cast<int>(status);
}

} // namespace

// create_directory fails on a name that exists, so two tests never share one.
fs::path make_scratch_directory()
{
    const std::string temporary = testing::TempDir();
    std::random_device random;
    for (;;) {
        const std::string name = temporary + "entropy-cli-" + std::to_string(random());
        const fs::path candidate = utf8_path(name);
        if (fs::create_directory(candidate))
            return candidate;
    }
}

outcome run_tool(const char *program, const std::vector<const char *> &argv, const fs::path &dir,
                 standard_output output)
{
    const fs::path out = dir / "captured-stdout";
    const fs::path err = dir / "captured-stderr";
    outcome result{"", "", -1};
    {
        // A file opened for reading only takes no bytes.
        const inherited_handle out_file(
            out, output == standard_output::captured ? GENERIC_WRITE : GENERIC_READ, CREATE_ALWAYS);
        const inherited_handle err_file(err, GENERIC_WRITE, CREATE_ALWAYS);
        EXPECT_NE(out_file.get(), INVALID_HANDLE_VALUE) << out;
        EXPECT_NE(err_file.get(), INVALID_HANDLE_VALUE) << err;
        result.status = run_to_end(program, argv, dir, out_file.get(), err_file.get(), [] {});
    }
    result.out = read_file(out);
    result.err = read_file(err);
    return result;
}

// The pipe is read while the tool runs, as it may write more than the pipe
// holds; it breaks when the tool, its only writer, has exited.
outcome run_tool_counting_error_writes(const char *program, const std::vector<const char *> &argv,
                                       const fs::path &dir, long *writes)
{
    const fs::path out = dir / "captured-stdout";
    outcome result{"", "", -1};
    *writes = -1;
    {
        const inherited_handle out_file(out, GENERIC_WRITE, CREATE_ALWAYS);
        message_pipe err;
        EXPECT_NE(out_file.get(), INVALID_HANDLE_VALUE) << out;
        EXPECT_NE(err.writer(), INVALID_HANDLE_VALUE)
            << "no pipe for stderr: error " << GetLastError();
        result.status = run_to_end(program, argv, dir, out_file.get(), err.writer(), [&] {
            err.close_writer();
            result.err = err.read_all(writes);
        });
    }
    result.out = read_file(out);
    return result;
}
