/*
 * Starts threads that share one work function; the caller must join those it gets back.
 */
#include "workers.h"

#include <system_error>

std::thread start_thread_of_the_system(const std::function<void()> &work)
{
    return std::thread(work);
}

std::vector<std::thread> start_workers(unsigned count, const std::function<void()> &work,
                                       const thread_starter &start)
{
    std::vector<std::thread> workers;
    // With room reserved, push_back cannot fail and destroy a joinable thread, which would
    // terminate the program.
    workers.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        try {
            workers.push_back(start(work));
        } catch (const std::system_error &) {
            break;
        }
    }
    return workers;
}
