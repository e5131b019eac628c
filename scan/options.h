// The command line of entropy-scan, read with getopt_long.
#ifndef ENTROPY_SCAN_OPTIONS_H
#define ENTROPY_SCAN_OPTIONS_H

#include <string>

#include "settings.h"

enum class command { scan, help, version, usage_error };

// Reads the options and paths into *settings, jobs defaulting to
// default_jobs and no path to the standard input. For usage_error, *problem
// says what is wrong, without the program's name.
command parse_options(int argc, char *argv[], unsigned default_jobs, scan_settings *settings,
                      std::string *problem);

// The text that --help prints, for the program called prog.
std::string usage_text(const std::string &prog);

#endif
