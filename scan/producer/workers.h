// The threads that read beside the one that runs the producer.
#ifndef ENTROPY_SCAN_WORKERS_H
#define ENTROPY_SCAN_WORKERS_H

#include <functional>
#include <thread>
#include <vector>

// Starts a thread running work, or throws std::system_error as std::thread
// does when the system cannot start one.
using thread_starter = std::function<std::thread(const std::function<void()> &work)>;

std::thread start_thread_of_the_system(const std::function<void()> &work);

// Up to count threads running work, started by start: one that cannot be
// started means one job fewer, and none any more after it. Without any,
// the caller's thread reads everything.
std::vector<std::thread> start_workers(unsigned count, const std::function<void()> &work,
                                       const thread_starter &start);

#endif
