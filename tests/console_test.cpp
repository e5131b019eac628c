// A Windows console shows bytes through its own code page, in which the
// report's UTF-8 "é" would read "├⌐" or "Ã©": the tool gives a console the
// characters. console_host runs the tool in a console of its own, which
// CREATE_NO_WINDOW gives with no window (under Wine, a headless conhost),
// and reads its screen back.
#include "tool_process.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

namespace {

namespace fs = std::filesystem;

class Console : public testing::Test {
protected:
    void SetUp() override
    {
        dir_ = make_scratch_directory();
        ASSERT_FALSE(dir_.empty());
    }

    void TearDown() override { fs::remove_all(dir_); }

    // The tool's exit status, then the rows of the screen, one a line,
    // after the tool ran in dir_ with argv.
    std::string screen_after(std::initializer_list<const char *> argv) const
    {
        const fs::path result = dir_ / "screen";
        std::wstring line = L"console_host \"" + result.wstring() + L"\" \"" + dir_.wstring() +
                            L"\" \"" + utf8_path(ENTROPY_PROGRAM).wstring() + L"\"";
        for (const char *argument : argv)
            line += L" \"" + utf8_path(argument).wstring() + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(utf8_path(CONSOLE_HOST).c_str(), line.data(), nullptr, nullptr, FALSE,
                            CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process))
            return "cannot start console_host";
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD status = 0;
        GetExitCodeProcess(process.hProcess, &status);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        if (status != 0)
            return "console_host failed: " + std::to_string(status);
        return read_file(result);
    }

    fs::path dir_;
};

TEST_F(Console, ShowsTheReportsLetters)
{
    std::ofstream(dir_ / "hello.txt", std::ios::binary) << "hello world\n";
    EXPECT_EQ(screen_after({"entropy", "hello.txt"}),
              "0\n"
              "le fichier fait 12 octets et a une entropie de 3.02 bits par octet\n"
              "Un codage optimal am\xc3\xa9liorerait le stockage de ce fichier de 62 %\n\n");
}

TEST_F(Console, ShowsANameOutsideAsciiInAMessage)
{
    EXPECT_EQ(
        screen_after({"entropy", "r\xc3\xa9sum\xc3\xa9-\xf0\x9f\x94\x92.txt"}),
        "1\nentropy: r\xc3\xa9sum\xc3\xa9-\xf0\x9f\x94\x92.txt: No such file or directory\n\n");
}

// A long text reaches the console in pieces, none of which may end inside a
// character: a character split in two would show as U+FFFD. The longest
// piece of a message is the name that the tool was invoked by, and this
// one's 1024th byte lies inside a character.
TEST_F(Console, SplitsALongTextBetweenCharacters)
{
    std::string prog = "entropy";
    for (int i = 0; i < 200; ++i)
        prog += "\xc3\xa9\xf0\x9f\x94\x92";
    std::string screen = screen_after({prog.c_str()});
    std::erase(screen, '\n');
    EXPECT_EQ(screen, "1Usage: " + prog + " <filename>");
}

} // namespace
