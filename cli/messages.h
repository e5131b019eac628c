// The messages of entropy-scan on standard error, each "prog: what: reason"
// with names shown as entropy shows them.
#ifndef ENTROPY_SCAN_MESSAGES_H
#define ENTROPY_SCAN_MESSAGES_H

#include <string>

// name as messages show it.
std::string shown_text(const std::string &name);

void report_failure(const std::string &prog, const std::string &what, const std::string &reason);

// A failure of no one name: "prog: reason".
void report_error(const std::string &prog, const std::string &reason);

// A bad command line: what is wrong, then where to look.
void report_usage_error(const std::string &prog, const std::string &problem);

#endif
