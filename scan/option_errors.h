// Why getopt_long refused an option, in the words of GNU's getopt_long on
// every system: glibc, musl, MinGW and macOS each word it their own way,
// and some return ':' where others return '?', so the reason is worked out
// from the word and the table with opterr at 0.
#ifndef ENTROPY_SCAN_OPTION_ERRORS_H
#define ENTROPY_SCAN_OPTION_ERRORS_H

#include <string>

struct option;

// After getopt_long returned ':' (missing) or '?', with optind and optopt
// as it left them: "unrecognized option '--foo'", "option '--m' is
// ambiguous; possibilities: '--min' '--max'", "option '--null' doesn't
// allow an argument", "option '--format' requires an argument", "invalid
// option -- 'q'" or "option requires an argument -- 'j'".
std::string refused_option(int argc, char *const argv[], int index_after, int letter, bool missing,
                           const option *table);

#endif
