// entropy-scan: the entropy of many files, one record a file, with the
// figures that entropy prints for each.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "file_system.h"
#include "messages.h"
#include "options.h"
#include "scan.h"
#include "settings.h"
#include "standard_output.h"
#include "system.h"

namespace {

// Help and version text on standard output, whose failure is the status.
int print(const std::string &prog, const std::string &text)
{
    if (write_text(stdout, text) && close_standard_output())
        return 0;
    report_failure(prog, "standard output", std::strerror(errno));
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    // Before any file is opened, so that none takes a standard stream's place.
    fill_closed_standard_descriptors();
    // With no name to go by, messages still need one.
    const std::string prog = argc > 0 && argv[0][0] != '\0' ? argv[0] : "entropy-scan";
    prepare_standard_streams();
    scan_settings settings;
    std::string problem;
    switch (parse_options(argc, argv, processor_count(), &settings, &problem)) {
    case command::help:
        return print(prog, usage_text(shown_text(prog)));
    case command::version:
        return print(prog, "entropy-scan " ENTROPY_VERSION "\n");
    case command::usage_error:
        report_usage_error(prog, problem);
        return 2;
    case command::scan:
        break;
    }
    return run_scan(settings, prog);
}
