// For the console tests on Windows, started with CREATE_NO_WINDOW so that it
// has a console of its own (under Wine, a headless conhost):
//   console_host [--unwritable-output] RESULT FOLDER PROGRAM ARGUMENT...
// runs PROGRAM in that console and in FOLDER, with the arguments as its
// whole argument vector, argv[0] included, then writes to RESULT, in UTF-8,
// PROGRAM's exit status on the first line and each row of the screen up to
// the cursor, trailing blanks cut. With --unwritable-output, PROGRAM's
// standard output is the console opened for reading only: a console handle,
// with a console mode, that takes no text. The console itself stays in the
// caller's folder, which it may hold a moment after this ends.
#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace {

// The console's screen, opened anew so that PROGRAM can inherit it.
HANDLE open_screen(DWORD access)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(L"CONOUT$", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       OPEN_EXISTING, 0, nullptr);
}

} // namespace

int wmain(int argc, wchar_t *argv[])
{
    const bool unwritable_output = argc > 1 && std::wstring_view(argv[1]) == L"--unwritable-output";
    if (unwritable_output) {
        --argc;
        ++argv;
    }
    if (argc < 5)
        return 2;
    // The tests' arguments hold no double quote and end in no backslash, so
    // quoting each whole keeps it one argument.
    std::wstring line;
    for (int i = 4; i < argc; ++i)
        line += std::wstring(i > 4 ? L" \"" : L"\"") + argv[i] + L'"';
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    HANDLE output = INVALID_HANDLE_VALUE;
    HANDLE error = INVALID_HANDLE_VALUE;
    if (unwritable_output) {
        output = open_screen(GENERIC_READ);
        error = open_screen(GENERIC_READ | GENERIC_WRITE);
        if (output == INVALID_HANDLE_VALUE || error == INVALID_HANDLE_VALUE)
            return 7;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = nullptr;
        startup.hStdOutput = output;
        startup.hStdError = error;
    }
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(argv[3], line.data(), nullptr, nullptr, unwritable_output, 0, nullptr,
                        argv[2], &startup, &process))
        return 3;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);

    const HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO screen;
    if (!GetConsoleScreenBufferInfo(console, &screen))
        return 4;
    // A character written across a row's end leaves its high surrogate in
    // the row's last cell: that row goes on in the next, with no line break.
    std::wstring text;
    std::wstring row(static_cast<std::size_t>(screen.dwSize.X), L' ');
    for (SHORT y = 0; y <= screen.dwCursorPosition.Y; ++y) {
        DWORD read = 0;
        ReadConsoleOutputCharacterW(console, row.data(), static_cast<DWORD>(row.size()), {0, y},
                                    &read);
        if (read > 0 && row[read - 1] >= 0xD800 && row[read - 1] <= 0xDBFF) {
            text.append(row, 0, read);
            continue;
        }
        while (read > 0 && row[read - 1] == L' ')
            --read;
        text.append(row, 0, read);
        text += L'\n';
    }
    std::string utf8(4 * text.size(), '\0');
    utf8.resize(static_cast<std::size_t>(
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(),
                            static_cast<int>(utf8.size()), nullptr, nullptr)));
    std::FILE *result = _wfopen(argv[1], L"wb");
    if (result == nullptr)
        return 5;
    std::fprintf(result, "%lu\n", status);
    std::fwrite(utf8.data(), 1, utf8.size(), result);
    return std::fclose(result) == 0 ? 0 : 6;
}
