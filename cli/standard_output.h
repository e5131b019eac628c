// The end of standard output, whose failure is a program's failure.
#ifndef ENTROPY_STANDARD_OUTPUT_H
#define ENTROPY_STANDARD_OUTPUT_H

// Flushes and closes standard output; false, with errno set, if what was
// written did not all arrive.
bool close_standard_output();

#endif
