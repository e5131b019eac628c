// Streams for the library's tests, made as each system allows.
#ifndef ENTROPY_TESTS_TEST_STREAMS_H
#define ENTROPY_TESTS_TEST_STREAMS_H

#include <cstdio>
#include <string>

// A read-only stream over bytes, which must outlive it, positioned at the
// first; nullptr if none could be made. The caller closes it.
std::FILE *open_byte_stream(std::string &bytes);

// A stream that yields "abc" and then fails, like a disk that breaks
// mid-file; nullptr if none could be made. The caller closes it.
std::FILE *open_stream_failing_after_abc();

// The errno that the failed read of that stream sets.
extern const int failed_read_error;

// Whether another thread can take the stream's lock now.
bool another_thread_can_lock(std::FILE *stream);

#endif
