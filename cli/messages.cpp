#include "messages.h"

#include <cstdio>
#include <string_view>

#include "shown_name.h"
#include "system.h"

namespace {

void write_name(std::string_view name)
{
    show_name(name, [](std::string_view piece) { write_text(stderr, piece); });
}

} // namespace

std::string shown_text(const std::string &name)
{
    std::string text;
    show_name(name, [&](std::string_view piece) { text += piece; });
    return text;
}

void report_failure(const std::string &prog, const std::string &what, const std::string &reason)
{
    write_name(prog);
    write_text(stderr, ": ");
    write_name(what);
    write_text(stderr, ": ");
    write_text(stderr, reason);
    write_text(stderr, "\n");
}

void report_error(const std::string &prog, const std::string &reason)
{
    write_name(prog);
    write_text(stderr, ": ");
    write_text(stderr, reason);
    write_text(stderr, "\n");
}

void report_usage_error(const std::string &prog, const std::string &problem)
{
    write_name(prog);
    write_text(stderr, ": ");
    write_name(problem);
    write_text(stderr, "\nTry '");
    write_name(prog);
    write_text(stderr, " --help' for more information.\n");
}
