// Writes a file laid out as a firmware image often is, the same bytes on
// every system: a header of text, padding, a compressed stretch, more text,
// padding, and an encrypted one at the end. The plot in the documents is
// drawn from it.
#include "sample_parts.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fputs("usage: sample_image FILE\n", stderr);
        return 2;
    }
    const std::string bytes = text(16 << 10) + zeros(48 << 10) + random_bytes(384 << 10, 1) +
                              text(128 << 10) + zeros(64 << 10) + random_bytes(256 << 10, 2) +
                              zeros(128 << 10);
    std::FILE *out = std::fopen(argv[1], "wb");
    if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() ||
        std::fclose(out) != 0) {
        std::fprintf(stderr, "sample_image: %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    return 0;
}
