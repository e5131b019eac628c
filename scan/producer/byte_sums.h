// The sums over a stretch of bytes that their table cannot give, as they
// depend on the bytes' order: the products of each byte with the next, for
// the serial correlation, and the hits of the Monte Carlo estimate of pi,
// whose groups of 6 bytes count from the start of the file or block.
// Stretches read apart, as the parts of a large file, join into the sums
// of the whole, so any number of jobs gives the same figures.
#ifndef ENTROPY_SCAN_BYTE_SUMS_H
#define ENTROPY_SCAN_BYTE_SUMS_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "wide_count.h"

// The sums a record's fields need, a bit for each: the others are not
// computed, as each costs a pass over the bytes.
enum sum_bits : unsigned {
    no_sums = 0,
    serial_sums = 1U << 0,
    pi_sums = 1U << 1,
};

// The bytes of a Monte Carlo group, 3 for x, 3 for y.
inline constexpr int pi_group_size = 6;

class byte_sums {
public:
    byte_sums() = default;
    // For the bytes from offset on, offset counted from where the groups
    // start: a group straddling offset is completed by a join.
    byte_sums(unsigned wanted, std::int64_t offset);

    // Takes the next length bytes.
    void add(const unsigned char *bytes, std::size_t length);

    // Takes the sums of the stretch that follows this one.
    void join(const byte_sums &next);

    unsigned wanted() const { return wanted_; }
    // The sum of each byte times the next, the last times the first.
    wide_count circular_products() const;
    // Groups of 6 bytes read, and those whose point lies in the circle.
    std::int64_t groups() const { return groups_; }
    std::int64_t hits() const { return hits_; }

private:
    void add_products(const unsigned char *bytes, std::size_t length);
    void add_groups(const unsigned char *bytes, std::size_t length);
    void score(const unsigned char *group);

    unsigned wanted_ = no_sums;
    bool any_ = false;
    unsigned char first_ = 0;
    unsigned char last_ = 0;
    wide_count products_ = 0; // of each byte with the next, within
    std::int64_t groups_ = 0;
    std::int64_t hits_ = 0;
    // Before the first group that starts here: the bytes that end one
    // begun before, until lead_wanted_ of them are in.
    std::array<unsigned char, pi_group_size> lead_{};
    int lead_length_ = 0;
    int lead_wanted_ = 0;
    // After the last whole group: the bytes of one begun.
    std::array<unsigned char, pi_group_size> tail_{};
    int tail_length_ = 0;
};

#endif
