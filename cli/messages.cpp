/*
 * Writes each message to standard error in pieces: names go through show_name, which escapes
 * control characters, backslashes and malformed UTF-8, while fixed text and reasons go out as
 * given.
 */
#include "messages.h"

#include <cstdio>

#include "shown_name.h"
#include "system.h"

namespace {

// Each piece goes to the stream's buffer, which sends the message whole.
void write_name(std::string_view name)
{
    show_name(name, [](std::string_view piece) { write_text(stderr, piece); });
}

} // namespace

std::string shown_text(std::string_view name)
{
    std::string text;
    // text is captured by reference because show_name takes its writer by value. A name of a,
    // newline, b comes back as a\012b.
    show_name(name, [&](std::string_view piece) { text += piece; });
    return text;
}

void report_failure(std::string_view prog, std::string_view what, std::string_view reason)
{
    write_name(prog);
    write_text(stderr, ": ");
    write_name(what);
    write_text(stderr, ": ");
    // Not escaped, so a name quoted in reason has to go through shown_text first.
    write_text(stderr, reason);
    write_text(stderr, "\n");
}

void report_error(std::string_view prog, std::string_view reason)
{
    write_name(prog);
    write_text(stderr, ": ");
    write_text(stderr, reason);
    write_text(stderr, "\n");
}

void report_usage_error(std::string_view prog, std::string_view problem)
{
    write_name(prog);
    write_text(stderr, ": ");
    // Escaped whole, so text already put through shown_text would get its backslashes doubled.
    write_name(problem);
    write_text(stderr, "\nTry '");
    write_name(prog);
    write_text(stderr, " --help' for more information.\n");
}

void report_usage(std::string_view prog, std::string_view operands)
{
    write_text(stderr, "Usage: ");
    write_name(prog);
    write_text(stderr, " ");
    write_text(stderr, operands);
    write_text(stderr, "\n");
}
