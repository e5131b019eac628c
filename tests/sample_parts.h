// Files made of parts whose entropy is known roughly: zeros, English-like
// text and pseudo-random bytes, the same on every system.
#ifndef ENTROPY_TESTS_SAMPLE_PARTS_H
#define ENTROPY_TESTS_SAMPLE_PARTS_H

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

inline std::string zeros(std::size_t length)
{
    return std::string(length, '\0');
}

// About 4 bits a byte.
inline std::string text(std::size_t length)
{
    static const std::string sentence =
        "The quick brown fox jumps over the lazy dog, and then it rests a while. ";
    std::string bytes;
    while (bytes.size() < length)
        bytes += sentence;
    bytes.resize(length);
    return bytes;
}

// Nearly 8 bits a byte. The engine's output is fixed by the standard, unlike
// that of its distributions.
inline std::string random_bytes(std::size_t length, std::uint32_t seed)
{
    std::mt19937 engine(seed);
    std::string bytes(length, '\0');
    for (char &byte : bytes)
        byte = static_cast<char>(engine() & 0xFF);
    return bytes;
}

#endif
