// What the system that the tests run on offers where systems differ, each
// fact answered by that system's unit, and what the build knows of how the
// tests run. A test that a system cannot hold skips itself, saying why, so
// that a new test runs everywhere unless it says otherwise.
#ifndef ENTROPY_TESTS_SYSTEM_FACTS_H
#define ENTROPY_TESTS_SYSTEM_FACTS_H

// A file name may hold any byte but '/' and NUL: control characters,
// backslashes, double quotes and bytes outside UTF-8 included.
bool names_hold_any_byte();

// A command-line argument may hold any byte, not only UTF-8.
bool arguments_hold_any_byte();

// The system counts a process's calls to read, with its reaped children's.
bool system_counts_reads();

// The harness can count the writes that a program's standard error takes.
bool system_counts_error_writes();

// A program can be started with no argument vector at all.
bool starts_without_argument_vector();

// A program's standard output can be a file that takes no bytes.
bool has_unwritable_output();

// /proc, /sys and /dev/shm, the file systems of Linux's kernel.
bool has_linux_file_systems();

// The programs run under an emulator (qemu, Wine), not on the processor
// and system they were built for.
bool under_emulator();

// The tests are built with the sanitizers, whose runtime reads and writes
// files of its own.
bool under_sanitizer();

#endif
