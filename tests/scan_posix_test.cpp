// End-to-end checks of entropy-scan that need POSIX calls to set up: FIFOs,
// symbolic links, deep trees and the standard input.
#include "scan_fixture.h"
#include "system_facts.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

const std::string aab_record = "0.92\t88\t3\t";

const char *const no_linux_file_systems = "this system has no /proc and /sys of Linux's";

class ScanPosix : public Scan {
protected:
    std::string at(const char *name) const { return (dir_ / name).string(); }
};

// FIFOs, sockets and links met in a walk are neither opened nor followed:
// reading the FIFO would wait forever, and the links lead out of the tree.
TEST_F(ScanPosix, SkipsWhatIsNotARegularFileInAWalk)
{
    make_directory("tree");
    make_directory("outside");
    write("outside/secret", "aab");
    write("tree/file", "aab");
    ASSERT_EQ(mkfifo(at("tree/fifo").c_str(), 0600), 0);
    ASSERT_EQ(symlink("../outside", at("tree/directory_link").c_str()), 0);
    ASSERT_EQ(symlink("../outside/secret", at("tree/file_link").c_str()), 0);
    ASSERT_EQ(symlink("loop", at("tree/loop").c_str()), 0);
    EXPECT_EQ(run({"entropy-scan", "-r", "tree"}), (outcome{aab_record + "tree/file\n", "", 0}));
}

// A link named on the command line is followed, to a file or into a tree.
TEST_F(ScanPosix, FollowsALinkNamedOnTheCommandLine)
{
    make_directory("outside");
    write("outside/secret", "aab");
    ASSERT_EQ(symlink("outside", at("directory_link").c_str()), 0);
    ASSERT_EQ(symlink("outside/secret", at("file_link").c_str()), 0);
    EXPECT_EQ(
        run({"entropy-scan", "-r", "file_link", "directory_link"}),
        (outcome{aab_record + "file_link\n" + aab_record + "directory_link/secret\n", "", 0}));
}

TEST_F(ScanPosix, ReportsALinkLoopOnTheCommandLine)
{
    ASSERT_EQ(symlink("loop", at("loop").c_str()), 0);
    write("aab", "aab");
    EXPECT_EQ(run({"entropy-scan", "loop", "aab"}),
              (outcome{aab_record + "aab\n",
                       std::string("entropy-scan: loop: ") + std::strerror(ELOOP) + "\n", 1}));
}

// Named on the command line, a FIFO is read like a file, as cat reads it.
TEST_F(ScanPosix, ReadsAFifoNamedOnTheCommandLine)
{
    ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);
    std::thread writer([&] {
        const int fd = open(at("fifo").c_str(), O_WRONLY);
        if (fd >= 0) {
            EXPECT_EQ(::write(fd, "aab", 3), 3);
            close(fd);
        }
    });
    const outcome result = run({"entropy-scan", "fifo"});
    writer.join();
    EXPECT_EQ(result, (outcome{aab_record + "fifo\n", "", 0}));
}

// A FIFO's blocks are known as they come; not its size, which the plot and
// the chart need before its first block: it is left out of those, and said
// so, but that is no failure.
TEST_F(ScanPosix, LeavesAFifoOutOfTheChart)
{
    write("aab", "aab");
    ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);
    const auto with_fifo = [&](const std::vector<const char *> &argv) {
        std::thread writer([&] {
            const int fd = open(at("fifo").c_str(), O_WRONLY);
            if (fd >= 0) {
                EXPECT_EQ(::write(fd, "aab", 3), 3);
                close(fd);
            }
        });
        const outcome result = run(argv);
        writer.join();
        return result;
    };
    EXPECT_EQ(with_fifo({"entropy-scan", "--blocks=2", "fifo"}),
              (outcome{"0.00\t100\t0\t2\tfifo\n0.00\t100\t2\t1\tfifo\n", "", 0}));
    std::string lowest;
    for (int column = 0; column < 40; ++column)
        lowest += "\u2581";
    EXPECT_EQ(
        with_fifo({"entropy-scan", "--chart", "fifo", "aab"}),
        (outcome{"aab (3 B)\n" + lowest + "\n",
                 "entropy-scan: fifo: size not known before reading: left out of the chart\n", 0}));
}

// No path and "-" read the standard input, "-" as many times as it is
// named; once read to its end, it gives nothing more.
TEST_F(ScanPosix, ReadsTheStandardInput)
{
    write("input", "aab");
    write("other", "hello world\n");
    const int saved = dup(STDIN_FILENO);
    ASSERT_GE(saved, 0);
    const auto with_input = [&](const std::vector<const char *> &argv) {
        const int fd = open(at("input").c_str(), O_RDONLY);
        dup2(fd, STDIN_FILENO);
        close(fd);
        return run(argv);
    };
    EXPECT_EQ(with_input({"entropy-scan"}), (outcome{aab_record + "-\n", "", 0}));
    EXPECT_EQ(with_input({"entropy-scan", "-j", "4", "-", "other", "-"}),
              (outcome{aab_record + "-\n3.02\t62\t12\tother\n\t\t0\t-\n", "", 0}));
    dup2(saved, STDIN_FILENO);
    close(saved);
}

// Removes a tree too deep for paths, one descriptor a level.
void remove_deep_tree(int parent, const char *name)
{
    std::vector<int> levels{parent};
    for (;;) {
        const int fd = openat(levels.back(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        if (fd < 0)
            break;
        unlinkat(fd, "file", 0);
        levels.push_back(fd);
    }
    while (levels.size() > 1) {
        close(levels.back());
        levels.pop_back();
        unlinkat(levels.back(), name, AT_REMOVEDIR);
    }
}

// 10,000 levels: paths of 20,000 bytes, past PATH_MAX, and more levels than
// descriptors may be open. The walk keeps no stack frame a level, and
// comes back up through every level to the files above.
TEST_F(ScanPosix, WalksATree10000LevelsDeep)
{
    const int levels = 10000;
    int fd = open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    std::string deepest = "d";
    for (int level = 0; level < levels; ++level) {
        ASSERT_EQ(mkdirat(fd, "d", 0700), 0);
        const int below = openat(fd, "d", O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = below;
        ASSERT_GE(fd, 0);
        if (level > 0)
            deepest += "/d";
    }
    const int file = openat(fd, "file", O_WRONLY | O_CREAT, 0600);
    EXPECT_EQ(::write(file, "aab", 3), 3);
    close(file);
    close(fd);
    write("e", "aab");
    const outcome result = run({"entropy-scan", "-r", "d", "e"});
    EXPECT_EQ(result, (outcome{aab_record + deepest + "/file\n" + aab_record + "e\n", "", 0}));
    const int top = open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
    remove_deep_tree(top, "d");
    close(top);
}

// Files of /proc say they hold 0 bytes and give some: measured as read.
TEST_F(ScanPosix, MeasuresAFileOfProcOnLinux)
{
    if (!has_linux_file_systems())
        GTEST_SKIP() << no_linux_file_systems;
    const outcome result = run({"entropy-scan", "/proc/self/cmdline"});
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("\t/proc/self/cmdline\n"), std::string::npos);
    EXPECT_EQ(result.out.find("\t0\t/proc/self/cmdline\n"), std::string::npos);
}

// A process's memory is a file that cannot be read at 0, even by root.
TEST_F(ScanPosix, ReportsAReadErrorOnLinux)
{
    if (!has_linux_file_systems())
        GTEST_SKIP() << no_linux_file_systems;
    write("aab", "aab");
    EXPECT_EQ(
        run({"entropy-scan", "/proc/self/mem", "aab"}),
        (outcome{aab_record + "aab\n",
                 std::string("entropy-scan: /proc/self/mem: ") + std::strerror(EIO) + "\n", 1}));
}

// A file of /sys says it holds 4096 bytes and gives fewer, as a file that
// shrank while read would.
TEST_F(ScanPosix, ReportsAFileThatGaveLessThanItsSizeOnLinux)
{
    if (!has_linux_file_systems())
        GTEST_SKIP() << no_linux_file_systems;
    const char *attribute = "/sys/kernel/mm/transparent_hugepage/enabled";
    struct stat status;
    if (stat(attribute, &status) != 0 || status.st_size != 4096)
        GTEST_SKIP() << attribute << " is not a 4096-byte attribute here";
    EXPECT_EQ(
        run({"entropy-scan", attribute}),
        (outcome{"", std::string("entropy-scan: ") + attribute + ": file changed as it was read\n",
                 1}));
}

// Where the first process is another user's in all but name, as in a
// container, even root may not read its environment or list its mapped
// files: a file that cannot be opened, and a directory of a walk that
// cannot be listed, each a message, the walk going on.
TEST_F(ScanPosix, ReportsWhatRootMayNotReadOnLinux)
{
    if (!has_linux_file_systems())
        GTEST_SKIP() << no_linux_file_systems;
    const int file = open("/proc/1/environ", O_RDONLY);
    const int file_error = errno;
    DIR *directory = opendir("/proc/1/map_files");
    int directory_error = directory == nullptr ? errno : 0;
    if (directory != nullptr) {
        errno = 0;
        while (readdir(directory) != nullptr)
            continue;
        directory_error = errno;
        closedir(directory);
    }
    if (file >= 0 || directory_error == 0) {
        close(file);
        GTEST_SKIP() << "this process may read the first process's files";
    }
    write("aab", "aab");
    EXPECT_EQ(
        run({"entropy-scan", "/proc/1/environ", "aab"}),
        (outcome{aab_record + "aab\n",
                 std::string("entropy-scan: /proc/1/environ: ") + std::strerror(file_error) + "\n",
                 1}));
    const outcome walked = run({"entropy-scan", "-r", "/proc/1", "aab"});
    EXPECT_EQ(walked.status, 1);
    EXPECT_NE(walked.err.find(std::string("entropy-scan: /proc/1/map_files: ") +
                              std::strerror(directory_error) + "\n"),
              std::string::npos);
    EXPECT_NE(walked.out.find("\t/proc/1/status\n"), std::string::npos);
    EXPECT_EQ(walked.out.substr(walked.out.size() - aab_record.size() - 4), aab_record + "aab\n");
}

} // namespace
