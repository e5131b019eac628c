// POSIX systems: the tool is forked and exec'd, through the emulator in a
// cross build.
#include "tool_process.h"

#include "argument_vector.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

const int directory_open_error = EISDIR;
const int control_name_error = ENOENT;
const int long_name_error = ENAMETOOLONG;
const int unwritable_output_error = ENOSPC;

namespace {

// The program to exec, then its argument vector with the closing null.
// A cross build's tool cannot be exec'd directly, so it starts through the
// emulator, user-mode qemu, whose -0 sets the argv[0] the tool sees. qemu
// cannot start a program with no argument vector, so that case is left out
// under emulation.
std::vector<const char *> command_line(const char *program, const std::vector<const char *> &argv)
{
    const std::vector<const char *> emulator{ENTROPY_EMULATOR};
    std::vector<const char *> command;
    if (emulator.empty()) {
        command = {program};
        command.insert(command.end(), argv.begin(), argv.end());
    } else {
        command = {emulator.front()};
        command.insert(command.end(), emulator.begin(), emulator.end());
        command.insert(command.end(), {"-0", argv.front(), program});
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

namespace {

outcome run_prepared(const char *program, const std::vector<const char *> &argv,
                     const fs::path &dir, standard_output output,
                     const std::function<void()> &prepare)
{
    const fs::path out =
        output == standard_output::captured ? dir / "captured-stdout" : fs::path("/dev/full");
    const fs::path err = dir / "captured-stderr";
    const std::vector<const char *> command = command_line(program, argv);
    const bool traced = argv.empty();
    const pid_t pid = fork();
    if (pid == 0) {
        const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out_fd >= 0 && err_fd >= 0 && dup2(out_fd, STDOUT_FILENO) >= 0 &&
            dup2(err_fd, STDERR_FILENO) >= 0 && chdir(dir.c_str()) == 0 &&
            (!traced || stop_at_start())) {
            if (prepare)
                prepare();
            execv(command.front(), const_cast<char *const *>(command.data() + 1));
        }
        _exit(127);
    }
    // A tool left stopped would never exit: the wait below would hang.
    if (traced && !drop_argument_vector(pid)) {
        ADD_FAILURE() << "could not start the tool with no argument vector";
        kill(pid, SIGKILL);
    }
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    return {output == standard_output::captured ? read_file(out) : "", read_file(err),
            WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
}

} // namespace

outcome run_tool(const char *program, const std::vector<const char *> &argv, const fs::path &dir,
                 standard_output output)
{
    return run_prepared(program, argv, dir, output, nullptr);
}

outcome run_tool_prepared(const char *program, const std::vector<const char *> &argv,
                          const fs::path &dir, const std::function<void()> &prepare)
{
    return run_prepared(program, argv, dir, standard_output::captured, prepare);
}

// A file or a pipe keeps no writes apart; Linux counts them in /proc, for
// the test and its reaped tool together.
outcome run_tool_counting_error_writes(const char *program, const std::vector<const char *> &argv,
                                       const fs::path &dir, long *writes)
{
    *writes = -1;
    return run_tool(program, argv, dir);
}
