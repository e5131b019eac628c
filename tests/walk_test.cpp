// The walk of entropy-scan on its own, with the tree changed under it
// between two steps, as a hostile user of a shared directory could.
#include "system_facts.h"
#include "walk.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

class Walk : public testing::Test {
protected:
    void SetUp() override
    {
        std::string name = testing::TempDir() + "entropy-walk-XXXXXX";
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        dir_ = name;
    }

    void TearDown() override { fs::remove_all(dir_); }

    std::string at(const std::string &name) const { return (dir_ / name).string(); }

    void write(const std::string &name) const { std::ofstream(dir_ / name) << "aab"; }

    // The name, or the message, of each item left that stands for a file
    // to read or a failure, its file opened as the job that reads it would.
    static std::vector<std::string> rest(walker *walk)
    {
        std::vector<std::string> seen;
        scan_item item;
        while (walk->next(&item))
            if (item.directory == nullptr || open_walked_file(&item) != opening::skipped)
                seen.push_back(described(item));
        return seen;
    }

    static std::string described(const scan_item &item)
    {
        if (item.owned)
            close_handle(item.file);
        return item.error == 0 ? item.name : item.name + ": " + std::to_string(item.error);
    }

    fs::path dir_;
};

// Listed as a directory, then swapped for a link to another one before it
// is entered: the link is not followed.
TEST_F(Walk, DoesNotEnterALinkSwappedForADirectory)
{
    fs::create_directories(dir_ / "tree/b");
    fs::create_directories(dir_ / "outside");
    write("tree/a");
    write("tree/b/inside");
    write("outside/secret");
    const std::vector<std::string> paths{at("tree")};
    walker walk(paths, true, false);
    scan_item item;
    ASSERT_TRUE(walk.next(&item));
    EXPECT_EQ(described(item), at("tree") + "/a");
    fs::remove_all(dir_ / "tree/b");
    fs::create_directory_symlink(dir_ / "outside", dir_ / "tree/b");
    EXPECT_EQ(rest(&walk), std::vector<std::string>{});
}

// Listed as a regular file, then swapped for a FIFO or a link: neither is
// read, and the walk does not wait for a writer.
TEST_F(Walk, SkipsAFifoOrALinkSwappedForAFile)
{
    fs::create_directories(dir_ / "tree");
    for (const char *name : {"a", "b", "c", "d"})
        write(std::string("tree/") + name);
    write("outside");
    const std::vector<std::string> paths{at("tree")};
    walker walk(paths, true, false);
    scan_item item;
    ASSERT_TRUE(walk.next(&item));
    EXPECT_EQ(described(item), at("tree") + "/a");
    fs::remove(dir_ / "tree/b");
    ASSERT_EQ(mkfifo(at("tree/b").c_str(), 0600), 0);
    fs::remove(dir_ / "tree/c");
    fs::create_symlink(dir_ / "outside", dir_ / "tree/c");
    EXPECT_EQ(rest(&walk), std::vector<std::string>{at("tree") + "/d"});
}

// Deeper than the handles kept open: on the way back up, the root's child,
// whose handle was the first closed, is opened again by name, and another
// directory put in its place is not walked.
TEST_F(Walk, StopsInADirectoryReplacedWhileItsHandleWasClosed)
{
    std::string deep = "tree/top";
    for (std::size_t level = 0; level < walker::open_directories + 5; ++level)
        deep += "/d";
    fs::create_directories(dir_ / deep);
    write(deep + "/deepest");
    write("tree/top/z");
    write("tree/z");
    const std::vector<std::string> paths{at("tree")};
    walker walk(paths, true, false);
    scan_item item;
    ASSERT_TRUE(walk.next(&item));
    EXPECT_EQ(described(item), at(deep + "/deepest"));
    fs::rename(dir_ / "tree/top", dir_ / "tree/moved");
    fs::create_directories(dir_ / "tree/top");
    write("tree/top/new");
    write("tree/top/z");
    EXPECT_EQ(rest(&walk),
              (std::vector<std::string>{at("tree/top") + ": " + std::to_string(directory_changed),
                                        at("tree/z")}));
}

// With its handle still open, a directory moved away is walked on where
// it now is: what was listed is what is read.
TEST_F(Walk, GoesOnInADirectoryMovedWhileItsHandleWasOpen)
{
    fs::create_directories(dir_ / "tree/a/b");
    write("tree/a/b/x");
    write("tree/a/y");
    const std::vector<std::string> paths{at("tree")};
    walker walk(paths, true, false);
    scan_item item;
    ASSERT_TRUE(walk.next(&item));
    EXPECT_EQ(described(item), at("tree/a/b/x"));
    fs::rename(dir_ / "tree/a", dir_ / "tree/gone");
    EXPECT_EQ(rest(&walk), std::vector<std::string>{at("tree/a/y")});
}

} // namespace

// /dev/shm is a file system of its own within /dev on Linux: with -x, a walk
// of /dev does not enter it, and one started in it walks it.
TEST(WalkOneFileSystem, StaysOnTheStartingPointsOnLinux)
{
    if (!has_linux_file_systems())
        GTEST_SKIP() << "this system has no /dev/shm of Linux's";
    struct stat dev, shm;
    if (stat("/dev", &dev) != 0 || stat("/dev/shm", &shm) != 0 || dev.st_dev == shm.st_dev)
        GTEST_SKIP() << "/dev/shm is not a file system of its own here";
    std::string marked = "/dev/shm/entropy-walk-XXXXXX";
    ASSERT_NE(mkdtemp(marked.data()), nullptr);
    std::ofstream(marked + "/marker") << "aab";
    const std::vector<std::string> whole_dev{"/dev"};
    walker dev_walk(whole_dev, true, true);
    scan_item item;
    while (dev_walk.next(&item))
        EXPECT_NE(item.name.rfind("/dev/shm/", 0), 0u) << item.name;
    const std::vector<std::string> in_shm{marked};
    walker shm_walk(in_shm, true, true);
    ASSERT_TRUE(shm_walk.next(&item));
    EXPECT_EQ(item.name, marked + "/marker");
    EXPECT_FALSE(shm_walk.next(&item));
    fs::remove_all(marked);
}
