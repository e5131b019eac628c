// Linux: the tool started with no argument vector at all, through ptrace
// and /proc.
#include "argument_vector.h"

#include <sys/ptrace.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>

bool stop_at_start()
{
    return ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0;
}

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
