// Writes a file laid out as a firmware image often is, the same bytes on
// every system: a header of text, padding, a compressed stretch, more text,
// padding, and an encrypted one at the end. Given a second name, it writes
// there a disk image of 4 MiB tiled with short stretches of random bytes
// and longer ones of text, finer than a column of the plot. The plot in
// the documents is drawn from both.
#include "sample_parts.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool write_file(const char *path, const std::string &bytes)
{
    std::FILE *out = std::fopen(path, "wb");
    if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() ||
        std::fclose(out) != 0) {
        std::fprintf(stderr, "sample_image: %s: %s\n", path, std::strerror(errno));
        return false;
    }
    return true;
}

std::string tiled_image()
{
    std::string bytes;
    for (std::uint32_t tile = 0; tile < 1024; ++tile)
        bytes += random_bytes(1 << 10, tile) + text(3 << 10);
    return bytes;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2 && argc != 3) {
        std::fputs("usage: sample_image FILE [TILED]\n", stderr);
        return 2;
    }
    const std::string firmware = text(16 << 10) + zeros(48 << 10) + random_bytes(384 << 10, 1) +
                                 text(128 << 10) + zeros(64 << 10) + random_bytes(256 << 10, 2) +
                                 zeros(128 << 10);
    if (!write_file(argv[1], firmware))
        return 1;
    return argc == 3 && !write_file(argv[2], tiled_image()) ? 1 : 0;
}
