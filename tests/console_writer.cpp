// For the console tests on Windows:
//   console_writer FILE
// writes FILE's bytes to standard output in one call of the tool's
// write_text, and exits with 0 if they were written, else 1: any text, so
// that a test can put a character at any offset of the console's pieces,
// which the tool's own messages do only through a long name. It carries no
// manifest, so its ANSI code page is the system's (1252 under Wine), as the
// tool's is on a Windows older than the manifest's UTF-8 setting: text
// converted from the ANSI code page would show wrong.
#include "system.h"

#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char *argv[])
{
    if (argc != 2)
        return 2;
    std::ifstream in(argv[1], std::ios::binary);
    if (!in)
        return 3;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return write_text(stdout, text) ? 0 : 1;
}
