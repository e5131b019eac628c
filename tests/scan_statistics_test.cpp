// End-to-end checks of entropy-scan's figures beside the entropy: a file
// cut into parts between jobs, the fields chosen, the records kept as
// random-like, the total, and the refusals of bad values.
#include "scan_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Bytes that pass for random ones: a xorshift generator's, always the same.
std::string pseudo_random(std::size_t length, std::uint64_t seed)
{
    std::string data(length, '\0');
    for (char &byte : data) {
        // The seed must not be zero, since shifts and exclusive ors of zero give zero for ever.
        // The figures and the choice of random-like files expected below rest on these exact
        // shifts and seeds.
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        byte = static_cast<char>(seed >> 56);
    }
    return data;
}

// The serial correlation and pi of data, worked out here the plain way, in
// one pass over all the bytes.
std::string serial_and_pi(const std::string &data)
{
    // Whole numbers keep rounding out until the two final divisions. Data needs at least six
    // bytes, not all alike, or a divisor is zero. n times a sum must fit 64 bits: 100003 bytes
    // reach at most about 6.5e14, and the large file is nearly all zeros.
    std::uint64_t products = 0;
    std::uint64_t sum = 0;
    std::uint64_t squares = 0;
    std::int64_t hits = 0;
    const std::size_t n = data.size();
    // The index wraps, so the last byte is paired with the first. The cast keeps bytes from 0x80
    // up positive where char is signed.
    const auto at = [&](std::size_t i) {
        return std::uint64_t{static_cast<unsigned char>(data[i % n])};
    };
    for (std::size_t i = 0; i < n; ++i) {
        products += at(i) * at(i + 1);
        sum += at(i);
        squares += at(i) * at(i);
    }
    // Bytes after the last whole group of six are left out of pi: 100003 bytes make 16667 groups
    // and leave one byte.
    const std::size_t groups = n / 6;
    for (std::size_t g = 0; g < groups; ++g) {
        const std::uint64_t x = at(6 * g) << 16 | at(6 * g + 1) << 8 | at(6 * g + 2);
        const std::uint64_t y = at(6 * g + 3) << 16 | at(6 * g + 4) << 8 | at(6 * g + 5);
        // x and y are 24-bit coordinates, and a hit lies within or on the quarter circle of radius
        // 0xffffff. Six zero bytes are a hit, six bytes of 0xff a miss.
        hits += x * x + y * y <= 0xffffffULL * 0xffffffULL ? 1 : 0;
    }
    const std::uint64_t top = n * products;
    // The smaller is taken from the larger, as unsigned subtraction would wrap. For the bytes 0 1
    // 0 1 0 1, products is 0, sum 3 and squares 3: the numerator is 0 - 9 = -9, the denominator 18
    // - 9 = 9, the correlation -1.000000.
    const double numerator = top >= sum * sum ? static_cast<double>(top - sum * sum)
                                              : -static_cast<double>(sum * sum - top);
    char text[64];
    std::snprintf(text, sizeof text, "%.6f\t%.6f",
                  numerator / static_cast<double>(n * squares - sum * sum),
                  static_cast<double>(4 * hits) / static_cast<double>(groups));
    return text;
}

// A file large enough to be cut into parts of 4 MiB, of zeros but for the
// bytes on each side of every part's start, so that a pair or a group
// lost or counted twice at a join shows in the figures; of a length that
// leaves a partial group at the end.
TEST_F(Scan, JoinsThePartsOfALargeFileForAnyNumberOfJobs)
{
    // Must equal the size of the parts the program cuts, or the marked bytes lie away from the
    // joins. The length below puts joins at 4, 8, 12 and 16 MiB.
    constexpr std::size_t part = std::size_t{4} << 20;
    std::string data((std::size_t{17} << 20) + 12345, '\0');
    // A group of six with bytes on both sides of start lies between start - 5 and start + 4, just
    // the range filled here. The values run from 0x80 to 0xe0, so none is zero and neighbours
    // differ.
    for (std::size_t start = part; start < data.size(); start += part)
        for (std::size_t i = start - 5; i < start + 5; ++i)
            data[i] = static_cast<char>(0x80 + (i % 97));
    write("large", data);
    const outcome one = run({"entropy-scan", "-j1", "--fields=serial,pi,size", "large"});
    EXPECT_EQ(one, (outcome{serial_and_pi(data) + "\t" + std::to_string(data.size()) + "\tlarge\n",
                            "", 0}));
    const char *every_field = "--fields=entropy,chi2,p,mean,serial,pi,pi_error,distinct,size";
    const outcome all = run({"entropy-scan", "-j1", every_field, "large"});
    for (const char *jobs : {"-j2", "-j8"}) {
        EXPECT_EQ(run({"entropy-scan", jobs, "--fields=serial,pi,size", "large"}), one) << jobs;
        EXPECT_EQ(run({"entropy-scan", jobs, every_field, "large"}), all) << jobs;
    }
}

// Bytes unlike at every join of the reads, of a length short of a group.
TEST_F(Scan, GivesTheFiguresOfOnePlainPassOverTheBytes)
{
    const std::string data = pseudo_random(100003, 7);
    write("random", data);
    const outcome file = run({"entropy-scan", "--fields=serial,pi", "random"});
    EXPECT_EQ(file, (outcome{serial_and_pi(data) + "\trandom\n", "", 0}));
}

TEST_F(Scan, WritesTheFieldsInTheOrderGivenThePathLast)
{
    // The length is given because the literal starts with a NUL, at which a plain conversion would
    // stop and leave an empty file.
    write("each", std::string("\x00\x01\x02\x03\x04\x05", 6));
    EXPECT_EQ(run({"entropy-scan", "--fields=distinct,path,mean,size", "each"}),
              (outcome{"6\t2.5000\t6\teach\n", "", 0}));
    EXPECT_EQ(run({"entropy-scan", "--format=csv", "--fields=mean,entropy", "each"}),
              (outcome{"mean,entropy,path,path_bytes\r\n2.5000,2.58,each,\r\n", "", 0}));
    // JSON keeps an order of its own: the path first, and size before mean though mean is named
    // first.
    EXPECT_EQ(run({"entropy-scan", "--format=json", "--fields=mean,size", "each"}),
              (outcome{"{\"path\":\"each\",\"size\":6,\"mean\":2.5000}\n", "", 0}));
    // For blocks and runs, size stands for where they lie.
    EXPECT_EQ(run({"entropy-scan", "--blocks=4", "--fields=mean,size", "each"}),
              (outcome{"1.5000\t0\t4\teach\n4.5000\t4\t2\teach\n", "", 0}));
    // The blocks have entropy 2 (four values) and 1 (two values), both at least the level 1, so
    // they join into one run. For a run, size gives start and end, 0 and 6, where for a block it
    // gives start and length.
    EXPECT_EQ(run({"entropy-scan", "--blocks=4", "--regions=1", "--fields=size,distinct", "each"}),
              (outcome{"0\t6\t6\teach\n", "", 0}));
}

// Only bytes random at the level are kept, whatever their number: not the
// 256 values in turn, too even, nor text.
TEST_F(Scan, KeepsOnlyRandomLikeFilesAndRuns)
{
    std::string each;
    for (int round = 0; round < 16; ++round)
        for (int value = 0; value < 256; ++value)
            each += static_cast<char>(value);
    write("each", each);
    write("random", pseudo_random(4096, 1));
    write("small", pseudo_random(320, 2));
    write("text", std::string(4096, 'a'));
    EXPECT_EQ(run({"entropy-scan", "--random", "--fields=size", "each", "random", "small", "text"}),
              (outcome{"4096\trandom\n320\tsmall\n", "", 0}));
    EXPECT_EQ(run({"entropy-scan", "--random=0.001", "--min=7.5", "--fields=size", "each", "random",
                   "small", "text"}),
              (outcome{"4096\trandom\n", "", 0}));
    // In blocks of 2048 bytes this is four of one letter, four random and two of another, so the
    // one run starts at 8192 and ends at 16384.
    write("mixed", std::string(8192, 'a') + pseudo_random(8192, 3) + std::string(4096, 'b'));
    EXPECT_EQ(run({"entropy-scan", "--regions=random:0.001", "--blocks=2K", "mixed"}),
              (outcome{"7.98\t0\t8192\t16384\tmixed\n", "", 0}));
}

TEST_F(Scan, EndsWithATotalOfAllTheBytes)
{
    write("a", "aab");
    write("b", "bbc");
    // The total is measured over the joined counts, a twice, b three times, c once: 1.46, not a
    // mean of the two figures of 0.92. Its saving is 100 * (1 - 1.459 / 8) = 81.76, cut to 81, and
    // its path is empty.
    EXPECT_EQ(run({"entropy-scan", "--total", "a", "b"}),
              (outcome{"0.92\t88\t3\ta\n0.92\t88\t3\tb\n1.46\t81\t6\t\n", "", 0}));
    // The counts are 256 numbers by byte value: 97 zeros, 2 for a (97), 1 for b (98), then 157
    // zeros. With one file the total repeats them. Only standard output is compared here.
    EXPECT_EQ(
        run({"entropy-scan", "--total", "--format=json", "--fields=size,counts", "a"}).out,
        std::string("{\"path\":\"a\",\"size\":3,\"counts\":[") +
            [] {
                std::string zeros;
                for (int value = 0; value < 97; ++value)
                    zeros += "0,";
                return zeros;
            }() +
            "2,1" +
            [] {
                std::string zeros;
                for (int value = 99; value < 256; ++value)
                    zeros += ",0";
                return zeros;
            }() +
            "]}\n" + "{\"path\":\"\",\"size\":3,\"counts\":[" +
            [] {
                std::string zeros;
                for (int value = 0; value < 97; ++value)
                    zeros += "0,";
                return zeros;
            }() +
            "2,1" +
            [] {
                std::string zeros;
                for (int value = 99; value < 256; ++value)
                    zeros += ",0";
                return zeros;
            }() +
            "],\"total\":true,\"files\":1}\n");
}

struct refusal_case {
    const char *name;
    std::vector<const char *> argv;
    const char *problem;
};

// The message quotes the whole value as typed, even where a single field in it is refused.
const refusal_case refusal_cases[] = {
    {"unknown_field",
     {"entropy-scan", "--fields=entropy,bits"},
     "invalid value 'entropy,bits' for --fields (unknown field 'bits')"},
    {"repeated_field",
     {"entropy-scan", "--fields=chi2,p,chi2"},
     "invalid value 'chi2,p,chi2' for --fields (field 'chi2' given twice)"},
    {"empty_field_list",
     {"entropy-scan", "--fields="},
     "invalid value '' for --fields (no field named)"},
    {"field_of_blocks_for_files",
     {"entropy-scan", "--fields=offset"},
     "invalid value 'offset' for --fields (field 'offset' is not in a file's record)"},
    {"field_of_files_for_runs",
     {"entropy-scan", "--regions=7", "--fields=offset"},
     "invalid value 'offset' for --fields (field 'offset' is not in a run's record)"},
    {"level_above_one",
     {"entropy-scan", "--random=1.5"},
     "invalid value '1.5' for --random (a decimal number above 0 and below 0.5)"},
    {"level_not_a_number",
     {"entropy-scan", "--random=nan"},
     "invalid value 'nan' for --random (a decimal number above 0 and below 0.5)"},
    {"level_zero",
     {"entropy-scan", "--random=0"},
     "invalid value '0' for --random (a decimal number above 0 and below 0.5)"},
    {"level_half",
     {"entropy-scan", "--random=0.5"},
     "invalid value '0.5' for --random (a decimal number above 0 and below 0.5)"},
    {"level_with_an_exponent",
     {"entropy-scan", "--random=1e-3"},
     "invalid value '1e-3' for --random (a decimal number above 0 and below 0.5)"},
    {"run_level_too_high",
     {"entropy-scan", "--regions=random:0.6"},
     "invalid value 'random:0.6' for --regions (random, or random:ALPHA with ALPHA a decimal "
     "number above 0 and below 0.5)"},
    {"run_level_empty",
     {"entropy-scan", "--regions=random:"},
     "invalid value 'random:' for --regions (random, or random:ALPHA with ALPHA a decimal "
     "number above 0 and below 0.5)"},
    {"run_test_misspelt",
     {"entropy-scan", "--regions=randomly"},
     "invalid value 'randomly' for --regions (random, or random:ALPHA with ALPHA a decimal "
     "number above 0 and below 0.5)"},
};

class ScanRefusal : public Scan, public testing::WithParamInterface<refusal_case> {};

TEST_P(ScanRefusal, NamesTheValueAndExitsTwo)
{
    EXPECT_EQ(run(GetParam().argv), (outcome{"", try_help(GetParam().problem), 2}));
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ScanRefusal, testing::ValuesIn(refusal_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

} // namespace
