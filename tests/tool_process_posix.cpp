// POSIX systems: the tool is forked and exec'd, through the emulator in a
// cross build.
#include "tool_process.h"

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <sstream>

namespace fs = std::filesystem;

const char *const directory_open_failure = "Is a directory";
const char *const control_name_failure = "No such file or directory";
const char *const long_name_failure = "File name too long";
const char *const unwritable_output_failure = "No space left on device";

namespace {

// Linux starts a program given an empty argument vector with an empty
// argv[0] instead. To start the tool with none at all, it is traced to its
// first instruction, where the stack holds argc, the argument vector and its
// end, the environment and its end, then the auxiliary vector, a word each;
// argc becomes 0 and the words after the vector move up over its entries, so
// that the environment still follows the vector's end.
bool drop_argument_vector(pid_t pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status))
        return false;
    // Where argc lies is the stack's start, field 28 of /proc/PID/stat.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream fields(line.substr(line.rfind(')') + 1));
    std::string skipped;
    for (int field = 3; field < 28; ++field)
        fields >> skipped;
    unsigned long stack = 0;
    if (!(fields >> stack) || stack == 0)
        return false;
    bool readable = true;
    const auto word = [&](std::size_t index) {
        errno = 0;
        const long value = ptrace(PTRACE_PEEKDATA, pid, stack + index * sizeof(long), nullptr);
        readable = readable && errno == 0;
        return value;
    };
    const auto argc = static_cast<std::size_t>(word(0));
    std::size_t end = argc + 2;
    while (readable && word(end) != 0) // the environment
        ++end;
    ++end;
    while (readable && word(end) != 0) // the auxiliary vector, to AT_NULL
        end += 2;
    end += 2;
    for (std::size_t to = 1; readable && argc != 0 && to + argc < end; ++to)
        readable = ptrace(PTRACE_POKEDATA, pid, stack + to * sizeof(long), word(to + argc)) == 0;
    readable = readable && ptrace(PTRACE_POKEDATA, pid, stack, 0L) == 0;
    return ptrace(PTRACE_DETACH, pid, nullptr, nullptr) == 0 && readable;
}

// The program to exec, then its argument vector with the closing null.
// A cross build's tool cannot be exec'd directly, so it starts through the
// emulator, user-mode qemu, whose -0 sets the argv[0] the tool sees. qemu
// cannot start a program with no argument vector, so that case is left out
// under emulation.
std::vector<const char *> command_line(const std::vector<const char *> &argv)
{
    const std::vector<const char *> emulator{ENTROPY_EMULATOR};
    std::vector<const char *> command;
    if (emulator.empty()) {
        command = {ENTROPY_PROGRAM};
        command.insert(command.end(), argv.begin(), argv.end());
    } else {
        command = {emulator.front()};
        command.insert(command.end(), emulator.begin(), emulator.end());
        command.insert(command.end(), {"-0", argv.front(), ENTROPY_PROGRAM});
        command.insert(command.end(), argv.begin() + 1, argv.end());
    }
    command.push_back(nullptr);
    return command;
}

} // namespace

fs::path make_scratch_directory()
{
    std::string name = testing::TempDir() + "entropy-cli-XXXXXX";
    return mkdtemp(name.data()) != nullptr ? fs::path(name) : fs::path();
}

outcome run_tool(const std::vector<const char *> &argv, const fs::path &dir, standard_output output)
{
    const fs::path out =
        output == standard_output::captured ? dir / "captured-stdout" : fs::path("/dev/full");
    const fs::path err = dir / "captured-stderr";
    const std::vector<const char *> command = command_line(argv);
    const bool traced = argv.empty();
    const pid_t pid = fork();
    if (pid == 0) {
        const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out_fd >= 0 && err_fd >= 0 && dup2(out_fd, STDOUT_FILENO) >= 0 &&
            dup2(err_fd, STDERR_FILENO) >= 0 && chdir(dir.c_str()) == 0 &&
            (!traced || ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0))
            execv(command.front(), const_cast<char *const *>(command.data() + 1));
        _exit(127);
    }
    if (traced) {
        EXPECT_TRUE(drop_argument_vector(pid));
    }
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    return {output == standard_output::captured ? read_file(out) : "", read_file(err),
            WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
}

// A file or a pipe keeps no writes apart; Linux counts them in /proc, for
// the test and its reaped tool together.
outcome run_tool_counting_error_writes(const std::vector<const char *> &argv, const fs::path &dir,
                                       long *writes)
{
    *writes = -1;
    return run_tool(argv, dir);
}
