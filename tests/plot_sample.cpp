// Writes the plot of two made-up files to the path given, for the checks
// that read it as XML: zeros then random bytes, and text with a random
// stretch inside, under a name that XML must escape.
#include "blocks.h"
#include "columns.h"
#include "entropy.h"
#include "plot_svg.h"
#include "sample_parts.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct sample_file {
    std::string name;
    std::string bytes;
};

// Cuts the bytes into blocks of 4096 and passes each one to the binner as the splitter yields it;
// the columns are read only after finish().
std::vector<column_range> plot_columns_of(const std::string &bytes)
{
    column_binner binner(static_cast<std::int64_t>(bytes.size()), plot_columns);
    // The callback holds binner by reference, so binner must be declared first and outlive the
    // splitter. The 4096 has to agree with the "4 KiB blocks" of the title in main.
    block_splitter splitter(4096, [&](const block &b) { binner.add(b); });
    splitter.add(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
    splitter.finish();
    return binner.columns();
}

float entropy_of(const std::string &bytes)
{
    // The braces zero the counts, which add_occurrences then adds to.
    occurrence_table table{};
    add_occurrences(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), &table);
    return entropy(&table).bits_per_byte;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fputs("usage: plot_sample FILE.svg\n", stderr);
        return 2;
    }
    // Fixed seeds give the same bytes on every run. The sizes are 2 MiB, or 512 blocks, and 768
    // KiB, or 192 blocks, of which the random stretch fills 4.
    const sample_file files[] = {
        {"zeros-then-random.bin", zeros(1 << 20) + random_bytes(1 << 20, 1)},
        {"notes <draft> & \"final\" 'v2'.txt",
         text(384 << 10) + random_bytes(16 << 10, 2) + text(368 << 10)},
    };
    std::vector<std::vector<column_range>> columns;
    for (const sample_file &file : files)
        columns.push_back(plot_columns_of(file.bytes));
    std::vector<plot_series> series;
    // columns[i] was made from files[i], so one index pairs them.
    for (std::size_t i = 0; i < columns.size(); ++i)
        series.push_back({files[i].name, static_cast<std::int64_t>(files[i].bytes.size()),
                          entropy_of(files[i].bytes), columns[i]});

    std::FILE *out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "plot_sample: %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    // The callback reports no failure; a short write shows in ferror below.
    write_svg_plot(
        "Block entropy, 4 KiB blocks", series, {}, {7.0, 6.0},
        [&](std::string_view piece) { std::fwrite(piece.data(), 1, piece.size(), out); });
    // fclose writes out what is still buffered, so a full disk may show only there.
    if (std::ferror(out) != 0 || std::fclose(out) != 0) {
        std::fprintf(stderr, "plot_sample: %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    return 0;
}
