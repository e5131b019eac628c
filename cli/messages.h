// The messages of both programs on standard error, each "prog: what: reason"
// with the program's name and the names in it shown as file names are. The
// program's name is outside input too: whoever starts a tool chooses its
// argv[0].
#ifndef ENTROPY_MESSAGES_H
#define ENTROPY_MESSAGES_H

#include <string>
#include <string_view>

// name as messages show it.
std::string shown_text(std::string_view name);

void report_failure(std::string_view prog, std::string_view what, std::string_view reason);

// A failure of no one name: "prog: reason".
void report_error(std::string_view prog, std::string_view reason);

// A bad command line: what is wrong, then where to look.
void report_usage_error(std::string_view prog, std::string_view problem);

// The command line a program takes: "Usage: prog operands".
void report_usage(std::string_view prog, std::string_view operands);

#endif
