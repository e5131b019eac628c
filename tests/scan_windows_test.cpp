// End-to-end checks of entropy-scan that only Windows has: reparse points,
// names in UTF-16, backslashes, share modes, paths past MAX_PATH.
#include "scan_fixture.h"

#include <windows.h>
#include <winioctl.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

const std::string aab_record = "0.92\t88\t3\t";

// A mount point's reparse data: the target's NT path, then an empty name
// to print, each ending in a NUL.
struct mount_point_data {
    DWORD tag;
    WORD data_length;
    WORD reserved;
    WORD target_offset;
    WORD target_length;
    WORD print_offset;
    WORD print_length;
    wchar_t paths[MAX_PATH + 8];
};

// Makes link a junction to target, as mklink /J does.
bool make_junction(const fs::path &link, const fs::path &target)
{
    const std::wstring nt_target = L"\\??\\" + fs::absolute(target).wstring();
    if (nt_target.size() > MAX_PATH || !fs::create_directory(link))
        return false;
    mount_point_data data{};
    data.tag = IO_REPARSE_TAG_MOUNT_POINT;
    data.target_length = static_cast<WORD>(nt_target.size() * sizeof(wchar_t));
    data.print_offset = static_cast<WORD>(data.target_length + sizeof(wchar_t));
    nt_target.copy(data.paths, nt_target.size());
    data.data_length = static_cast<WORD>(4 * sizeof(WORD) + data.print_offset + sizeof(wchar_t));
    const HANDLE handle =
        CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    DWORD returned = 0;
    const bool made = DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, &data,
                                      offsetof(mount_point_data, target_offset) + data.data_length,
                                      nullptr, 0, &returned, nullptr);
    CloseHandle(handle);
    if (!made)
        fs::remove(link);
    return made;
}

// Runs program of the host (under Wine, which lies on Z:) in dir with the
// command line, and waits until done() holds: Wine does not wait for a
// host program to end.
bool run_on_host(const fs::path &dir, const std::wstring &program, std::wstring line,
                 const std::function<bool()> &done)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW((L"Z:" + program).c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        dir.c_str(), &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    for (int tries = 0; tries < 1000 && !done(); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

bool is_there(const fs::path &path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class ScanWindows : public Scan {};

// Met in a walk, a junction (or a link) to a directory outside the tree is
// not followed; named on the command line, it is.
TEST_F(ScanWindows, DoesNotFollowAReparsePointInAWalk)
{
    make_directory("tree");
    make_directory("outside");
    write("tree/file", "aab");
    write("outside/secret", "aab");
    // Wine makes no junction, but shows a symbolic link of the host as a
    // reparse point, and removes none.
    const bool junction = make_junction(dir_ / "tree/link", dir_ / "outside");
    ASSERT_TRUE(junction || run_on_host(dir_, L"/bin/ln", L"ln -s ../outside tree/link",
                                        [&] { return is_there(dir_ / "tree/link"); }));
    ASSERT_NE(GetFileAttributesW((dir_ / "tree/link").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    EXPECT_EQ(run({"entropy-scan", "-r", "tree"}), (outcome{aab_record + "tree/file\n", "", 0}));
    EXPECT_EQ(run({"entropy-scan", "-r", "tree/link"}),
              (outcome{aab_record + "tree/link/secret\n", "", 0}));
    if (!junction) {
        EXPECT_TRUE(run_on_host(dir_, L"/bin/rm", L"rm tree/link",
                                [&] { return !is_there(dir_ / "tree/link"); }));
    }
}

// Names that UTF-16 holds in one unit and in two (a surrogate pair), in
// the order of their UTF-8 bytes, where UTF-16's would put U+1F600 before
// U+65E5; named on the command line and walked alike.
TEST_F(ScanWindows, WalksNamesInUtf8)
{
    make_directory("tree");
    make_directory("tree/r\xc3\xa9sum\xc3\xa9");
    for (const char *name : {"tree/caf\xc3\xa9", "tree/r\xc3\xa9sum\xc3\xa9/na\xc3\xafve",
                             "tree/\xe6\x97\xa5\xe6\x9c\xac", "tree/\xf0\x9f\x98\x80"})
        write(name, "aab");
    EXPECT_EQ(
        run({"entropy-scan", "-r", "tree"}),
        (outcome{aab_record + "tree/caf\xc3\xa9\n" + aab_record +
                     "tree/r\xc3\xa9sum\xc3\xa9/na\xc3\xafve\n" + aab_record +
                     "tree/\xe6\x97\xa5\xe6\x9c\xac\n" + aab_record + "tree/\xf0\x9f\x98\x80\n",
                 "", 0}));
    EXPECT_EQ(
        run({"entropy-scan", "-0", "tree/\xf0\x9f\x98\x80", "-r", "tree/r\xc3\xa9sum\xc3\xa9"}),
        (outcome{aab_record + "tree/\xf0\x9f\x98\x80" + '\0' + aab_record +
                     "tree/r\xc3\xa9sum\xc3\xa9/na\xc3\xafve" + '\0',
                 "", 0}));
}

// A name with a lone surrogate, which Windows allows and no UTF-8 holds:
// its WTF-8 bytes, escaped as any bytes outside UTF-8 are, and as they
// are with -0; the name opens again from them, so the file is measured.
TEST_F(ScanWindows, KeepsALoneSurrogateOfAName)
{
    make_directory("tree");
    const HANDLE file = CreateFileW((dir_ / L"tree/a\xd800").c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Wine's names are its host's, in UTF-8, which holds no such name.
    if (file == INVALID_HANDLE_VALUE)
        GTEST_SKIP() << "this file system takes no name with a lone surrogate: error "
                     << GetLastError();
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, "aab", 3, &written, nullptr));
    CloseHandle(file);
    EXPECT_EQ(run({"entropy-scan", "-r", "tree"}),
              (outcome{aab_record + "tree/a\\355\\240\\200\n", "", 0}));
    EXPECT_EQ(run({"entropy-scan", "-0", "-r", "tree"}),
              (outcome{aab_record + "tree/a\xed\xa0\x80" + '\0', "", 0}));
}

// Windows takes both separators; the names keep the ones given, shown as
// messages show a backslash.
TEST_F(ScanWindows, TakesBackslashesInPaths)
{
    make_directory("tree");
    make_directory("tree/sub");
    write("tree/sub/file", "aab");
    EXPECT_EQ(
        run({"entropy-scan", "-r", "tree\\sub", "tree\\sub\\file"}),
        (outcome{aab_record + "tree\\\\sub/file\n" + aab_record + "tree\\\\sub\\\\file\n", "", 0}));
    EXPECT_EQ(run({"entropy-scan", "-0", "-r", "tree\\sub"}),
              (outcome{aab_record + "tree\\sub/file" + '\0', "", 0}));
}

// A file that another process holds open without sharing it is reported,
// and the others are measured.
TEST_F(ScanWindows, ReportsAFileHeldWithoutSharing)
{
    make_directory("tree");
    write("tree/a", "aab");
    write("tree/held", "aab");
    write("tree/z", "aab");
    const HANDLE held = CreateFileW((dir_ / "tree/held").c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const outcome result = run({"entropy-scan", "-r", "tree", "tree/held"});
    CloseHandle(held);
    const std::string message = std::string(": ") + std::strerror(EACCES) + "\n";
    EXPECT_EQ(
        result,
        (outcome{aab_record + "tree/a\n" + aab_record + "tree/z\n",
                 "entropy-scan: tree/held" + message + "entropy-scan: tree/held" + message, 1}));
}

// 40 levels of 20 characters: paths past MAX_PATH, which the walk never
// gives the system, each directory opened from its parent's handle.
TEST_F(ScanWindows, WalksPastMaxPath)
{
    const std::string level = "directory-of-twenty";
    std::wstring path = L"\\\\?\\" + fs::absolute(dir_).wstring();
    std::string shown = "top";
    ASSERT_TRUE(CreateDirectoryW((path += L"\\top").c_str(), nullptr));
    for (int depth = 0; depth < 40; ++depth) {
        ASSERT_TRUE(
            CreateDirectoryW((path += L"\\" + utf8_path(level).wstring()).c_str(), nullptr));
        shown += "/" + level;
    }
    const HANDLE file = CreateFileW((path + L"\\file").c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, "aab", 3, &written, nullptr));
    CloseHandle(file);
    EXPECT_GT(path.size(), std::size_t{MAX_PATH});
    EXPECT_EQ(run({"entropy-scan", "-r", "top"}), (outcome{aab_record + shown + "/file\n", "", 0}));
    // std::filesystem removes no path past MAX_PATH.
    EXPECT_TRUE(DeleteFileW((path + L"\\file").c_str()));
    for (int depth = 0; depth <= 40; ++depth) {
        EXPECT_TRUE(RemoveDirectoryW(path.c_str()));
        path.resize(path.rfind(L'\\'));
    }
}

// The tests give the tool the NUL device as its standard input: read as
// an empty file.
TEST_F(ScanWindows, ReadsTheStandardInput)
{
    EXPECT_EQ(run({"entropy-scan", "-"}), (outcome{"\t\t0\t-\n", "", 0}));
}

} // namespace
