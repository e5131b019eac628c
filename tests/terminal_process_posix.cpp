/*
 * Runs a program with one output stream on a pseudo-terminal and the other in a file, and gathers
 * both. The constructor prepares the terminal, environment and arguments, then forks; the child
 * rewires its streams and executes the program. Reads from the controlling side gather in shown_,
 * which terminal_shows searches and finish returns beside the file's text. finish reaps the child,
 * and the destructor kills one that is still unreaped.
 */
#include "terminal_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char **environ;

namespace fs = std::filesystem;

namespace {

// The test's environment with COLUMNS as asked.
std::vector<std::string> environment_with(const char *columns_variable)
{
    std::vector<std::string> variables;
    // An inherited COLUMNS is dropped even when a new one follows, so the program never meets two
    // entries, and null leaves it unset.
    for (char **variable = environ; *variable != nullptr; ++variable)
        if (std::strncmp(*variable, "COLUMNS=", 8) != 0)
            variables.emplace_back(*variable);
    if (columns_variable != nullptr)
        variables.push_back(std::string("COLUMNS=") + columns_variable);
    return variables;
}

} // namespace

terminal_process::terminal_process(const char *program, const std::vector<const char *> &argv,
                                   const fs::path &dir, terminal_stream on_terminal,
                                   unsigned short columns, const char *columns_variable)
    : dir_(dir), on_terminal_(on_terminal)
{
    terminal_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal_ < 0 || grantpt(terminal_) != 0 || unlockpt(terminal_) != 0) {
        ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
        return;
    }
    const std::string side = ptsname(terminal_);
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    if (ioctl(terminal_, TIOCSWINSZ, &size) != 0)
        ADD_FAILURE() << "TIOCSWINSZ: " << std::strerror(errno);
    // envp holds pointers into these strings, so they must live until the fork has copied them.
    const std::vector<std::string> variables = environment_with(columns_variable);
    std::vector<char *> envp;
    for (const std::string &variable : variables)
        envp.push_back(const_cast<char *>(variable.c_str()));
    envp.push_back(nullptr);
    std::vector<char *> args;
    for (const char *arg : argv)
        args.push_back(const_cast<char *>(arg));
    args.push_back(nullptr);
    const fs::path other = dir / "captured-other";
    pid_ = fork();
    if (pid_ == 0) {
        // A new session has no controlling terminal, so the child leaves the test's own before
        // opening this one.
        setsid();
        const int terminal_side = open(side.c_str(), O_RDWR);
        const int file = open(other.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        termios raw{};
        if (terminal_side < 0 || file < 0 || tcgetattr(terminal_side, &raw) != 0)
            _exit(127);
        cfmakeraw(&raw);
        const bool output_on_terminal = on_terminal == terminal_stream::output;
        if (tcsetattr(terminal_side, TCSANOW, &raw) == 0 &&
            dup2(output_on_terminal ? terminal_side : file, STDOUT_FILENO) >= 0 &&
            dup2(output_on_terminal ? file : terminal_side, STDERR_FILENO) >= 0 &&
            chdir(dir.c_str()) == 0)
            execve(program, args.data(), envp.data());
        // Reached only when a step above failed; _exit skips the exit handlers and stream buffers
        // copied from the test process.
        _exit(127);
    }
}

terminal_process::~terminal_process()
{
    // The guard matters: kill with pid -1 would signal every process it may.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (terminal_ >= 0)
        close(terminal_);
}

terminal_process::terminal_read terminal_process::read_terminal(int timeout_ms)
{
    pollfd ready{terminal_, POLLIN, 0};
    // A timeout and a failed poll both count as nothing; a hangup makes poll return at once, and
    // the read below then finds the end.
    if (poll(&ready, 1, timeout_ms) <= 0)
        return terminal_read::nothing;
    char bytes[4096];
    const ssize_t got = read(terminal_, bytes, sizeof bytes);
    // Linux gives EIO once the program's side is closed and all is read.
    if (got <= 0)
        return terminal_read::end;
    shown_.append(bytes, static_cast<std::size_t>(got));
    return terminal_read::bytes;
}

bool terminal_process::terminal_shows(std::string_view text)
{
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // Searching all of shown_ finds text split across two reads. Waits of 100 ms let the deadline
    // be checked while the program is silent.
    while (shown_.find(text) == std::string::npos)
        if (std::chrono::steady_clock::now() > give_up || read_terminal(100) == terminal_read::end)
            return false;
    return true;
}

outcome terminal_process::finish()
{
    int status = 0;
    EXPECT_EQ(waitpid(pid_, &status, 0), pid_);
    // Once reaped, the pid may be reused, so the destructor must not signal it.
    pid_ = -1;
    // The program has ended: what it wrote is all there to read.
    while (read_terminal(0) == terminal_read::bytes) {
    }
    const std::string other = read_file(dir_ / "captured-other");
    // Death by a signal follows the shell's convention: SIGKILL, 9, gives 137.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return on_terminal_ == terminal_stream::output ? outcome{shown_, other, code}
                                                   : outcome{other, shown_, code};
}
