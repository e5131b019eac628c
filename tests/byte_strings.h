// Byte strings with a chosen distribution, for feeding the counter.
#ifndef ENTROPY_TESTS_BYTE_STRINGS_H
#define ENTROPY_TESTS_BYTE_STRINGS_H

#include <cstddef>
#include <initializer_list>
#include <string>

// distinct consecutive byte values from first, the whole run repeated times.
inline std::string repeated(int first, int distinct, int times)
{
    std::string bytes;
    for (int round = 0; round < times; ++round)
        for (int value = first; value < first + distinct; ++value)
            bytes.push_back(static_cast<char>(value));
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
