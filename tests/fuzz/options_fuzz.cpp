// libFuzzer's target for entropy-scan's command line: the input is its
// words, split at NUL bytes. No crash and no undefined behaviour, and what
// is accepted lies where the options say: an entropy from 0 to 8 bits per
// byte, a block size above 0, a range's offset and length of 0 or more,
// runs of low blocks that share none with the others.
#include "bits_per_byte.h"
#include "blocks.h"
#include "options.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace {

void require(bool holds)
{
    if (!holds)
        std::abort();
}

constexpr double unbounded = std::numeric_limits<double>::infinity();

bool bits_per_byte(double value)
{
    return value >= 0 && value <= 8;
}

void check_word(std::string_view word)
{
    double value = -1;
    if (parse_bits_per_byte(word, &value))
        require(bits_per_byte(value));
    std::int64_t bytes = 0;
    if (parse_block_size(word, &bytes))
        require(bytes > 0);
    if (parse_byte_count(word, &bytes))
        require(bytes >= 0);
}

void check_command_line(std::vector<std::string> words)
{
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    scan_settings settings;
    std::string problem;
    const command parsed =
        parse_options(static_cast<int>(words.size()), argv.data(), 4, &settings, &problem);
    if (parsed == command::usage_error) {
        require(!problem.empty());
        return;
    }
    require(problem.empty());
    if (parsed != command::scan)
        return;
    require(settings.jobs >= 1 && settings.jobs <= 4096);
    require(settings.digits >= 0 && settings.digits <= 9);
    if (settings.bounded) {
        require(settings.minimum <= settings.maximum);
        // One bound given leaves the other unbounded.
        require(bits_per_byte(settings.minimum) || settings.minimum == -unbounded);
        require(bits_per_byte(settings.maximum) || settings.maximum == unbounded);
    }
    if (settings.region_threshold)
        require(bits_per_byte(*settings.region_threshold));
    // A run keeps to no more than it starts at.
    if (settings.region_keep)
        require(settings.region_threshold && bits_per_byte(*settings.region_keep) &&
                *settings.region_keep <= *settings.region_threshold);
    if (settings.low_region_threshold) {
        require(bits_per_byte(*settings.low_region_threshold) && settings.block_size > 0);
        require(!settings.region_threshold ||
                (!settings.region_random_level &&
                 *settings.low_region_threshold <=
                     settings.region_keep.value_or(*settings.region_threshold)));
    }
    require(settings.offset >= 0 && settings.length >= 0);
    require(settings.block_size >= 0);
    require(!settings.paths.empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    std::vector<std::string> words{"entropy-scan"};
    for (std::size_t start = 0; start <= input.size();) {
        const std::size_t end = std::min(input.find('\0', start), input.size());
        words.emplace_back(input.substr(start, end - start));
        check_word(words.back());
        start = end + 1;
    }
    check_command_line(words);
    return 0;
}
