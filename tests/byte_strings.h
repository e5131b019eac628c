// Byte strings with a chosen distribution, for feeding the counter.
#ifndef ENTROPY_TESTS_BYTE_STRINGS_H
#define ENTROPY_TESTS_BYTE_STRINGS_H

#include <cstddef>
#include <initializer_list>
#include <string>

// distinct consecutive byte values from first, the whole run repeated times.
// Tables of cases hold these, made as a test program starts: whole runs are
// appended, which stays quick under an emulator.
inline std::string repeated(int first, int distinct, int times)
{
    std::string run;
    for (int value = first; value < first + distinct; ++value)
        run.push_back(static_cast<char>(value));
    std::string bytes;
    bytes.reserve(run.size() * static_cast<std::size_t>(times));
    for (int round = 0; round < times; ++round)
        bytes += run;
    return bytes;
}

// Consecutive byte values from 'a', value i repeated counts[i] times.
inline std::string runs(std::initializer_list<int> counts)
{
    std::string bytes;
    char value = 'a';
    for (const int count : counts)
        bytes.append(static_cast<std::size_t>(count), value++);
    return bytes;
}

#endif
