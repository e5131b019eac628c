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

    // The program's exit status, then the rows of the screen, one a line,
    // after program ran in dir_ with argv; its standard output, where
    // unwritable, the console opened for reading only.
    std::string screen_after(const char *program, std::initializer_list<const char *> argv,
                             standard_output output = standard_output::captured) const
    {
        const fs::path result = dir_ / "screen";
        std::wstring line = L"console_host ";
        if (output == standard_output::unwritable)
            line += L"--unwritable-output ";
        line += L"\"" + result.wstring() + L"\" \"" + dir_.wstring() + L"\" \"" +
                utf8_path(program).wstring() + L"\"";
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

    std::string screen_after(std::initializer_list<const char *> argv) const
    {
        return screen_after(ENTROPY_PROGRAM, argv);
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

// entropy-scan's records reach the console as characters too, as its
// messages do.
TEST_F(Console, ShowsAScanRecordsLetters)
{
    std::ofstream(dir_ / utf8_path("caf\xc3\xa9"), std::ios::binary) << "aab";
    EXPECT_EQ(screen_after(SCAN_PROGRAM,
                           {"entropy-scan", "--format=json", "caf\xc3\xa9", "missing-\xc3\xa9"}),
              "1\n{\"path\":\"caf\xc3\xa9\",\"size\":3,\"entropy\":0.92,\"saving\":88}\n"
              "entropy-scan: missing-\xc3\xa9: No such file or directory\n\n");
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

// The console's handle takes no text: the message gives a reason, not what
// errno held before.
TEST_F(Console, SaysWhyTheConsoleTookNoReport)
{
    std::ofstream(dir_ / "hello.txt", std::ios::binary) << "hello world\n";
    EXPECT_EQ(screen_after(ENTROPY_PROGRAM, {"entropy", "hello.txt"}, standard_output::unwritable),
              "1\nentropy: standard output: Input/output error\n\n");
}

struct character_case {
    const char *name;
    std::string character; // in UTF-8
};

const character_case character_cases[] = {
    {"two_bytes", "\xc3\xa9"},
    {"three_bytes", "\xe2\x82\xac"},
    {"four_bytes", "\xf0\x9f\x94\x92"},
};

class ConsolePieces : public Console, public testing::WithParamInterface<character_case> {};

// A text past the 1024 bytes of a piece: as many plain letters as the
// character has bytes, or fewer, then a run of that character, so that the
// piece's end falls at each of its bytes and after it, with the same
// character before and after. Cut inside one, the character would show as
// U+FFFD; converted from the ANSI code page, as two to four others.
TEST_P(ConsolePieces, EndBetweenCharactersAtEveryOffset)
{
    const std::string &character = GetParam().character;
    for (std::size_t letters = 0; letters <= character.size(); ++letters) {
        std::string text(letters, 'a');
        while (text.size() < 1024 + 2 * character.size())
            text += character;
        std::ofstream(dir_ / "text", std::ios::binary) << text;
        std::string screen = screen_after(CONSOLE_WRITER, {"console_writer", "text"});
        std::erase(screen, '\n');
        EXPECT_EQ(screen, "0" + text) << letters << " letters first";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ConsolePieces, testing::ValuesIn(character_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

} // namespace
