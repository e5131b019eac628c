// The scan's Windows unit on its own: the errno values that its failures
// read as, and reads at an offset beside reads that move on.
#include "file_system.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Gives each test a fresh directory on disk, holding an empty subdirectory and a six-byte file,
// and keeps a handle to it open. The tests open entries relative to that handle, then check the
// error numbers, the reads or the listing against what was put there. Setup runs before every test
// and every parameterised case, so none sees another's files.
class FileSystem : public testing::Test {
protected:
    void SetUp() override
    {
        // A random suffix keeps runs at the same time apart; create_directory returns false for a
        // name already there, which ends the setup.
        std::random_device random;
        dir_ = fs::path(testing::TempDir()) / ("entropy-file-system-" + std::to_string(random()));
        ASSERT_TRUE(fs::create_directory(dir_));
        fs::create_directory(dir_ / "directory");
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before a test opens it.
        std::ofstream(dir_ / "file", std::ios::binary) << "abcdef";
        ASSERT_EQ(open_path(dir_.string(), &top_), 0);
    }

    void TearDown() override
    {
        // Closed before the removal, as an open handle can keep Windows from removing the
        // directory.
        close_handle(top_);
        fs::remove_all(dir_);
    }

    fs::path dir_;
    system_handle top_{};
};

using opener = int (*)(system_handle, const std::string &, system_handle *);

struct error_case {
    const char *name;
    opener open;
    std::string entry;
    int error;
};

// Several bad names would reach the real file if treated loosely: c1 a5 is an overlong form of
// 'e', and the name with a NUL, cut there, is "file". The explicit length 6 keeps the bytes after
// the NUL.
const error_case error_cases[] = {
    {"missing_file", open_entry, "missing", ENOENT},
    {"missing_directory", open_directory_entry, "missing", ENOENT},
    {"file_as_a_directory", open_directory_entry, "file", ENOTDIR},
    // A name is one name, looked up in its directory only.
    {"separator_in_a_name", open_entry, "directory\\file", EINVAL},
    {"byte_outside_utf8", open_entry, "file\xff", EINVAL},
    {"overlong_utf8", open_entry, "fil\xc1\xa5", EINVAL},
    {"surrogate_pair_in_two_sequences", open_entry, "\xed\xa0\xbd\xed\xb8\x80", EINVAL},
    {"nul_in_a_name", open_entry, std::string("file\0x", 6), EINVAL},
    {"name_past_the_system_limit", open_entry, std::string(40000, 'n'), ENAMETOOLONG},
};

// Takes WithParamInterface, not TestWithParam, which would bring in a second testing::Test base.
class FileSystemError : public FileSystem, public testing::WithParamInterface<error_case> {};

TEST_P(FileSystemError, ReadsAsErrno)
{
    system_handle opened{};
    EXPECT_EQ(GetParam().open(top_, GetParam().entry, &opened), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Cases, FileSystemError, testing::ValuesIn(error_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

// read_at leaves read_next's position where it was, from several threads
// at once.
TEST_F(FileSystem, ReadsAtAnOffsetBesideReadsThatMoveOn)
{
    system_handle file{};
    ASSERT_EQ(open_entry(top_, "file", &file), 0);
    unsigned char bytes[8];
    std::size_t length = 0;
    ASSERT_EQ(read_next(file, bytes, 2, &length), 0);
    EXPECT_EQ(std::string(bytes, bytes + length), "ab");
    std::vector<std::thread> readers;
    // Sized before the threads start: each writes only its own element, so no lock is needed.
    std::vector<std::string> read(4);
    for (std::size_t offset = 0; offset < read.size(); ++offset)
        readers.emplace_back([&, offset] {
            unsigned char at[8];
            std::size_t got = 0;
            // A failed read leaves its string empty, which the comparison after the joins reports.
            if (read_at(file, static_cast<std::int64_t>(offset) + 2, at, sizeof at, &got) == 0)
                read[offset] = std::string(at, at + got);
        });
    for (std::thread &reader : readers)
        reader.join();
    EXPECT_EQ(read, (std::vector<std::string>{"cdef", "def", "ef", "f"}));
    // Still at offset 2, where the first two-byte read left it.
    ASSERT_EQ(read_next(file, bytes, sizeof bytes, &length), 0);
    EXPECT_EQ(std::string(bytes, bytes + length), "cdef");
    ASSERT_EQ(read_next(file, bytes, sizeof bytes, &length), 0);
    EXPECT_EQ(length, 0u);
    // An offset past the end succeeds with length 0, as the end does for read_next.
    ASSERT_EQ(read_at(file, 100, bytes, sizeof bytes, &length), 0);
    EXPECT_EQ(length, 0u);
    close_handle(file);
}

// More entries than one query of the directory gives (a 64 KiB buffer
// holds some 280 of these names): each listed once.
TEST_F(FileSystem, ListsADirectoryOfManyQueries)
{
    std::vector<std::string> names;
    for (int i = 0; i < 600; ++i) {
        names.push_back(std::string(80, 'n') + std::to_string(i));
        std::ofstream(dir_ / "directory" / names.back());
    }
    system_handle directory{};
    ASSERT_EQ(open_directory_entry(top_, "directory", &directory), 0);
    std::vector<directory_entry> entries;
    ASSERT_EQ(list_directory(directory, &entries), 0);
    close_handle(directory);
    std::vector<std::string> listed;
    for (const directory_entry &entry : entries) {
        listed.push_back(entry.name);
        EXPECT_EQ(entry.hint, entry_hint::regular) << entry.name;
    }
    // Both sides are sorted, since creation order is not name order: "10" sorts before "2".
    // Comparing whole vectors also catches a repeated or missing name.
    std::sort(names.begin(), names.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, names);
}

} // namespace
