// End-to-end checks of entropy-scan that need POSIX calls to set up: FIFOs,
// symbolic links, deep trees and the standard input.
#include "scan_fixture.h"
#include "system_facts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::string aab_record = "0.92\t88\t3\t";

const char *const no_linux_file_systems = "this system has no /proc and /sys of Linux's";

class ScanPosix : public Scan {
protected:
    std::string at(const char *name) const { return (dir_ / name).string(); }

    // Runs the tool with its standard input reading the file name.
    outcome run_on_input(const char *name, const std::vector<const char *> &argv) const
    {
        const int saved = dup(STDIN_FILENO);
        EXPECT_GE(saved, 0);
        const int fd = open(at(name).c_str(), O_RDONLY);
        dup2(fd, STDIN_FILENO);
        close(fd);
        const outcome result = run(argv);
        dup2(saved, STDIN_FILENO);
        close(saved);
        return result;
    }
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

// Writes bytes, "aab" unless told, into a FIFO from a process of its own,
// as the tool is forked while it waits for its reader: a fork while a
// thread of the test is in a system call can leave user-mode qemu's child
// stuck on a lock of qemu's own that the thread held.
class fifo_writer {
public:
    explicit fifo_writer(const std::string &fifo, const std::string &bytes = "aab")
        : fifo_(fifo), pid_(fork())
    {
        if (pid_ == 0) {
            const int fd = open(fifo_.c_str(), O_WRONLY);
            const auto length = static_cast<ssize_t>(bytes.size());
            _exit(fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == length && close(fd) == 0
                      ? 0
                      : 1);
        }
    }

    // Whether the writer wrote it all. A writer whose reader never came is
    // let through by a reader that takes nothing.
    bool wrote()
    {
        const int fd = open(fifo_.c_str(), O_RDONLY | O_NONBLOCK);
        int status = -1;
        const bool reaped = pid_ > 0 && waitpid(pid_, &status, 0) == pid_;
        if (fd >= 0)
            close(fd);
        return reaped && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    std::string fifo_;
    pid_t pid_;
};

// Named on the command line, a FIFO is read like a file, as cat reads it.
TEST_F(ScanPosix, ReadsAFifoNamedOnTheCommandLine)
{
    ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);
    fifo_writer writer(at("fifo"));
    const outcome result = run({"entropy-scan", "fifo"});
    EXPECT_TRUE(writer.wrote());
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
        fifo_writer writer(at("fifo"));
        const outcome result = run(argv);
        EXPECT_TRUE(writer.wrote());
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

// The chart at any width that COLUMNS sets, from one column up to one far
// beyond any terminal, which is capped: the heading is the name alone
// where the size leaves it no room.
struct chart_width_case {
    const char *name;
    const char *columns;
    std::size_t width;
    const char *file_heading;
    const char *empty_heading;
};

const chart_width_case chart_width_cases[] = {
    {"one", "1", 1, "\u2026", "\u2026"},
    {"two", "2", 2, "\u2026e", "\u2026y"},
    {"five", "5", 5, "\u2026file", "empty"},
    {"room_for_the_size", "10", 10, "\u2026ile (2 B)", "\u2026pty (0 B)"},
    {"far_beyond_a_terminal", "2000000000", 4096, "a_file (2 B)", "empty (0 B)"},
};

class ScanChartWidth : public ScanPosix, public testing::WithParamInterface<chart_width_case> {};

TEST_P(ScanChartWidth, FitsTheChartToTheWidth)
{
    const chart_width_case &c = GetParam();
    write("a_file", "x\n");
    write("empty", "");
    std::string chart;
    for (std::size_t column = 0; column < c.width; ++column)
        chart += "\u2582";
    const char *const before = std::getenv("COLUMNS");
    const std::string saved = before != nullptr ? before : "";
    ASSERT_EQ(setenv("COLUMNS", c.columns, 1), 0);
    const outcome result = run({"entropy-scan", "--chart", "a_file", "empty"});
    if (before != nullptr)
        setenv("COLUMNS", saved.c_str(), 1);
    else
        unsetenv("COLUMNS");
    EXPECT_EQ(result, (outcome{std::string(c.file_heading) + "\n" + chart + "\n" + c.empty_heading +
                                   "\n" + std::string(c.width, ' ') + "\n",
                               "", 0}));
}

INSTANTIATE_TEST_SUITE_P(Widths, ScanChartWidth, testing::ValuesIn(chart_width_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

// No path and "-" read the standard input, "-" as many times as it is
// named; once read to its end, it gives nothing more.
TEST_F(ScanPosix, ReadsTheStandardInput)
{
    write("input", "aab");
    write("other", "hello world\n");
    EXPECT_EQ(run_on_input("input", {"entropy-scan"}), (outcome{aab_record + "-\n", "", 0}));
    EXPECT_EQ(run_on_input("input", {"entropy-scan", "-j", "4", "-", "other", "-"}),
              (outcome{aab_record + "-\n3.02\t62\t12\tother\n\t\t0\t-\n", "", 0}));
}

// The standard input and a FIFO cannot be read at an offset: they are read
// past it, as dd skips on a pipe, and no further than the length, so that
// "-" named again goes on from there: "hello", then " wo" skipped and
// "rld\n". Their blocks start at the offset.
TEST_F(ScanPosix, SkipsTheStandardInputAndAFifoByReading)
{
    write("input", "aabhello world\n");
    const auto with_input = [&](const std::vector<const char *> &argv) {
        return run_on_input("input", argv);
    };
    EXPECT_EQ(with_input({"entropy-scan", "--offset=3", "--length=5", "-", "-"}),
              (outcome{"1.92\t75\t5\t-\n2.00\t75\t4\t-\n", "", 0}));
    EXPECT_EQ(with_input({"entropy-scan", "--offset=3", "--blocks=4"}),
              (outcome{"1.50\t81\t3\t4\t-\n1.50\t81\t7\t4\t-\n2.00\t75\t11\t4\t-\n", "", 0}));
    EXPECT_EQ(with_input({"entropy-scan", "--offset=15", "-"}), (outcome{"\t\t0\t-\n", "", 0}));
    EXPECT_EQ(with_input({"entropy-scan", "--offset=1M", "--total", "-", "-"}),
              (outcome{"\t\t0\t-\n\t\t0\t-\n\t\t0\t\n", "", 0}));
    EXPECT_EQ(with_input({"entropy-scan", "--length=3", "-", "-"}),
              (outcome{aab_record + "-\n1.58\t80\t3\t-\n", "", 0}));
    EXPECT_EQ(with_input({"entropy-scan", "--length=0", "-", "-"}),
              (outcome{"\t\t0\t-\n\t\t0\t-\n", "", 0}));

    ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);
    fifo_writer writer(at("fifo"), "aabhello world\n");
    const outcome result = run({"entropy-scan", "--offset=3", "--length=5", "fifo"});
    EXPECT_TRUE(writer.wrote());
    EXPECT_EQ(result, (outcome{"1.92\t75\t5\tfifo\n", "", 0}));
}

// With the standard input closed, "-" is no other file, whatever the jobs:
// neither the file named before it, which the walk opens first, nor those
// of the tree after it, which the jobs open as the first is closed.
class ScanClosedInput : public ScanPosix, public testing::WithParamInterface<const char *> {};

TEST_P(ScanClosedInput, ReadsNoOtherFileForTheStandardInput)
{
    write("first", "hello world\n");
    make_directory("tree");
    std::string tree_records;
    for (int i = 100; i < 200; ++i) {
        const std::string name = "tree/" + std::to_string(i);
        write(name.c_str(), "aab");
        tree_records += aab_record + name + "\n";
    }
    EXPECT_EQ(run_tool_prepared(SCAN_PROGRAM,
                                {"entropy-scan", "-r", "-j", GetParam(), "first", "-", "tree"},
                                dir_, [] { close(STDIN_FILENO); }),
              (outcome{"3.02\t62\t12\tfirst\n" + tree_records,
                       std::string("entropy-scan: -: ") + std::strerror(EBADF) + "\n", 1}));
}

INSTANTIATE_TEST_SUITE_P(Jobs, ScanClosedInput, testing::Values("1", "4", "16"));

// With standard output closed, no file read takes its place to be written
// to: the records fail as for a closed stream.
TEST_F(ScanPosix, ReportsAClosedStandardOutput)
{
    write("f1", "aab");
    EXPECT_EQ(
        run_tool_prepared(SCAN_PROGRAM, {"entropy-scan", "f1"}, dir_, [] { close(STDOUT_FILENO); }),
        (outcome{"", std::string("entropy-scan: standard output: ") + std::strerror(EBADF) + "\n",
                 1}));
}

// Under a limit of 8 open files, three of them the standard streams, every
// file of a tree 40 levels deep and 50 files wide is measured, in the same
// records as without the limit, for any number of jobs: the walk and the
// files in flight share what the limit leaves.
class ScanOpenFileLimit : public ScanPosix, public testing::WithParamInterface<const char *> {};

TEST_P(ScanOpenFileLimit, MeasuresEveryFile)
{
    if (under_emulator() || under_sanitizer())
        GTEST_SKIP() << "under a limit of 8 open files, an emulator's own files and the "
                        "sanitizers' pipe that probes memory find no descriptor left";
    std::string directory = "tree";
    make_directory(directory.c_str());
    for (int level = 0; level < 40; ++level) {
        for (int i = 0; i < 50; ++i) {
            const std::string name = directory + "/f" + std::to_string(i);
            write(name.c_str(), std::string(static_cast<std::size_t>(level + i), 'x') + "ab");
        }
        directory += "/d" + std::to_string(level);
        make_directory(directory.c_str());
    }
    const std::vector<const char *> argv{"entropy-scan", "-r", "-j", GetParam(), "tree"};
    const outcome unlimited = run(argv);
    ASSERT_EQ(unlimited.status, 0) << unlimited.err;
    ASSERT_EQ(std::count(unlimited.out.begin(), unlimited.out.end(), '\n'), 2000);
    EXPECT_EQ(run_tool_prepared(SCAN_PROGRAM, argv, dir_,
                                [] {
                                    // Only the standard streams stay open.
                                    for (int fd = STDERR_FILENO + 1; fd < 1024; ++fd)
                                        close(fd);
                                    const rlimit eight{8, 8};
                                    setrlimit(RLIMIT_NOFILE, &eight);
                                }),
              unlimited);
}

INSTANTIATE_TEST_SUITE_P(Jobs, ScanOpenFileLimit, testing::Values("1", "4", "16"));

// The program of that name on PATH, or "" when there is none.
std::string on_path(const std::string &name)
{
    const char *path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "";
    for (std::size_t start = 0; start <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string whole = folders.substr(start, end - start) + "/" + name;
        if (end > start && access(whole.c_str(), X_OK) == 0)
            return whole;
        start = end + 1;
    }
    return "";
}

// The count of each call in the table that strace -c writes, by name.
std::map<std::string, long> counted_calls(const std::string &table)
{
    std::map<std::string, long> calls;
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string word; words >> word;)
            fields.push_back(word);
        if (fields.size() >= 5 && std::isdigit(static_cast<unsigned char>(fields[3][0])) &&
            fields.back() != "total")
            calls[fields.back()] = std::stol(fields[3]);
    }
    return calls;
}

// The calls to the system of a walk over 200 files in 20 folders, counted
// by strace: each file opened, its status asked and closed once, and read
// twice; no folder's descriptor copied, rewound or asked its flags to be
// listed. Beside them, the start of the program and the reading of the
// tree's own folder take a few.
TEST_F(ScanPosix, MakesOneCallOfEachKindAFile)
{
    const std::string strace = on_path("strace");
    if (strace.empty())
        GTEST_SKIP() << "strace is not installed";
    if (under_emulator() || under_sanitizer())
        GTEST_SKIP() << "an emulator's and the sanitizers' own calls are counted too";
    make_directory("tree");
    for (int folder = 0; folder < 20; ++folder) {
        const std::string name = "tree/d" + std::to_string(folder);
        make_directory(name.c_str());
        for (int i = 0; i < 10; ++i)
            write((name + "/f" + std::to_string(i)).c_str(), std::string(100, 'a') + "b");
    }
    const outcome traced = run_tool(
        strace.c_str(),
        {"strace", "-f", "-c", "-o", "calls", SCAN_PROGRAM, "-r", "-j", "4", "tree"}, dir_);
    if (traced.status != 0 && traced.err.find("ptrace") != std::string::npos)
        GTEST_SKIP() << "this process may not trace another: " << traced.err;
    ASSERT_EQ(traced.status, 0) << traced.err;
    ASSERT_EQ(std::count(traced.out.begin(), traced.out.end(), '\n'), 200);
    std::ifstream table_file(dir_ / "calls");
    const std::map<std::string, long> calls =
        counted_calls(std::string(std::istreambuf_iterator<char>(table_file), {}));
    const auto count = [&](std::initializer_list<const char *> names) {
        long sum = 0;
        for (const char *name : names)
            if (const auto found = calls.find(name); found != calls.end())
                sum += found->second;
        return sum;
    };
    const long files = 200;
    const long folders = 21;
    const long start_up = 12;
    EXPECT_LE(count({"openat", "open"}), files + folders + start_up);
    EXPECT_LE(count({"fstat", "newfstatat", "fstatat64", "fstat64", "statx"}),
              files + folders + start_up);
    EXPECT_LE(count({"read"}), 2 * files + start_up);
    EXPECT_LE(count({"close"}), files + folders + start_up);
    EXPECT_LE(count({"dup", "lseek", "_llseek", "fcntl", "fcntl64"}), start_up);
}

// Removes a tree too deep for paths, each pass the deepest levels that it
// may hold open, one descriptor a level.
void remove_deep_tree(int parent, const char *name)
{
    const std::size_t most_open = 1000;
    for (bool whole = false; !whole;) {
        std::deque<int> levels{parent};
        whole = true;
        for (;;) {
            const int fd = openat(levels.back(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
            if (fd < 0)
                break;
            levels.push_back(fd);
            if (levels.size() > most_open) {
                if (levels.front() != parent)
                    close(levels.front());
                levels.pop_front();
                whole = false;
            }
        }
        unlinkat(levels.back(), "file", 0);
        while (levels.size() > 1) {
            close(levels.back());
            levels.pop_back();
            unlinkat(levels.back(), name, AT_REMOVEDIR);
        }
        if (levels.front() != parent)
            close(levels.front());
    }
}

// 10,000 and 20,000 levels: paths of 20,000 and 40,000 bytes, past
// PATH_MAX, and more levels than descriptors may be open. The walk keeps no
// stack frame a level, nor a path a level, and comes back up through every
// level to the files above.
class ScanDeepTree : public ScanPosix, public testing::WithParamInterface<int> {};

TEST_P(ScanDeepTree, WalksEveryLevel)
{
    const int levels = GetParam();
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

INSTANTIATE_TEST_SUITE_P(Levels, ScanDeepTree, testing::Values(10000, 20000));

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

// A file of /sys says it holds 4096 bytes and gives fewer; one of /proc
// says 0. Either is measured as entropy measures it, as read.
class ScanPseudoFileOnLinux : public ScanPosix, public testing::WithParamInterface<const char *> {};

TEST_P(ScanPseudoFileOnLinux, MeasuresItAsEntropyDoes)
{
    if (!has_linux_file_systems())
        GTEST_SKIP() << no_linux_file_systems;
    const char *file = GetParam();
    struct stat status;
    if (stat(file, &status) != 0)
        GTEST_SKIP() << file << " is not here";
    const outcome reference = run_reference({"entropy", file});
    ASSERT_EQ(reference.status, 0) << reference.err;
    const std::string before_size = "le fichier fait ";
    const std::size_t size = std::stoul(reference.out.substr(before_size.size()));
    EXPECT_EQ(run({"entropy-scan", file}),
              (outcome{record_from_report(reference.out, size, file), "", 0}));
}

INSTANTIATE_TEST_SUITE_P(Files, ScanPseudoFileOnLinux,
                         testing::Values("/sys/kernel/mm/transparent_hugepage/enabled",
                                         "/sys/devices/system/cpu/online",
                                         "/proc/sys/kernel/ostype"));

// A file system mounted in the tree for one test, unmounted after it.
class MountedFileSystem {
public:
    MountedFileSystem(const std::string &type, const std::string &where)
        : where_(where),
          mounted_(
              std::system(
                  ("mount -t " + type + " " + type + " '" + where + "' 2>/dev/null").c_str()) == 0)
    {
    }
    ~MountedFileSystem()
    {
        if (mounted_) {
            EXPECT_EQ(std::system(("umount '" + where_ + "'").c_str()), 0);
        }
    }
    MountedFileSystem(const MountedFileSystem &) = delete;
    MountedFileSystem &operator=(const MountedFileSystem &) = delete;
    bool mounted() const { return mounted_; }

private:
    std::string where_;
    bool mounted_;
};

// A walk never enters a pseudo file system, whose files may never end:
// met inside the walk, it is left out without a word, as -x leaves out a
// mount point; named with -r, it is left out with a note, but no failure.
// Another file system, such as tmpfs, is walked.
class ScanPseudoFileSystemOnLinux : public ScanPosix,
                                    public testing::WithParamInterface<const char *> {};

TEST_P(ScanPseudoFileSystemOnLinux, LeavesItOutOfTheWalk)
{
    make_directory("tree");
    make_directory("tree/mounted");
    write("tree/a", "aab");
    write("tree/z", "aab");
    const MountedFileSystem mount(GetParam(), at("tree/mounted"));
    if (!mount.mounted())
        GTEST_SKIP() << "no " << GetParam() << " can be mounted here";
    EXPECT_EQ(run({"entropy-scan", "-r", "tree"}),
              (outcome{aab_record + "tree/a\n" + aab_record + "tree/z\n", "", 0}));
    EXPECT_EQ(
        run({"entropy-scan", "-r", "tree/mounted", "tree/a"}),
        (outcome{aab_record + "tree/a\n",
                 "entropy-scan: tree/mounted: pseudo file system: left out of the walk\n", 0}));
}

INSTANTIATE_TEST_SUITE_P(Types, ScanPseudoFileSystemOnLinux, testing::Values("proc", "sysfs"));

TEST_F(ScanPosix, WalksIntoAnotherFileSystemOnLinux)
{
    make_directory("tree");
    make_directory("tree/mounted");
    write("tree/a", "aab");
    const MountedFileSystem mount("tmpfs", at("tree/mounted"));
    if (!mount.mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    write("tree/mounted/inside", "aab");
    EXPECT_EQ(run({"entropy-scan", "-r", "tree"}),
              (outcome{aab_record + "tree/a\n" + aab_record + "tree/mounted/inside\n", "", 0}));
}

// Where the first process is another user's in all but name, as in a
// container, even root may not read its environment or list its mapped
// files: a file that cannot be opened is a message, the others measured.
// Its directory is not walked at all, /proc being a pseudo file system.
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
    EXPECT_EQ(run({"entropy-scan", "-r", "/proc/1", "aab"}),
              (outcome{aab_record + "aab\n",
                       "entropy-scan: /proc/1: pseudo file system: left out of the walk\n", 0}));
}

} // namespace
