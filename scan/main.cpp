// entropy-scan: the entropy of many files, one record a file.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "entropy.h"
#include "improvement.h"
#include "shown_name.h"
#include "system.h"

int main(int argc, char *argv[])
{
    prepare_standard_streams();
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        std::FILE *stream = std::fopen(argv[i], "rb");
        if (stream == nullptr) {
            std::fprintf(stderr, "entropy-scan: %s: %s\n", argv[i], std::strerror(errno));
            status = 1;
            continue;
        }
        occurrence_table table{};
        static unsigned char block[1 << 16];
        std::size_t length;
        while ((length = std::fread(block, 1, sizeof block, stream)) != 0)
            add_occurrences(block, length, &table);
        std::fclose(stream);
        const entropy_result result = entropy(&table);
        std::string name;
        show_name(argv[i], [&](std::string_view piece) { name += piece; });
        std::printf("%.2f\t%" PRId32 "\t%" PRId64 "\t%s\n",
                    static_cast<double>(result.bits_per_byte),
                    improvement_percent(result.bits_per_byte), result.size, name.c_str());
    }
    return status;
}
