// Starting the tool with no argument vector at all, which only Linux's
// /proc and ptrace make possible here; elsewhere both calls fail, and the
// suite leaves that case out by name.
#ifndef ENTROPY_TESTS_ARGUMENT_VECTOR_H
#define ENTROPY_TESTS_ARGUMENT_VECTOR_H

#include <sys/types.h>

// In the child, before exec: stops the program at its first instruction.
bool stop_at_start();

// In the parent, for a child that called stop_at_start and exec'd: removes
// the argument vector and lets the program go on.
bool drop_argument_vector(pid_t pid);

#endif
