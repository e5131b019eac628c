// What the command line asks of a scan.
#ifndef ENTROPY_SCAN_SETTINGS_H
#define ENTROPY_SCAN_SETTINGS_H

#include <limits>
#include <string>
#include <vector>

enum class record_format { tsv, csv, json };

struct scan_settings {
    record_format format = record_format::tsv;
    bool null_terminated = false; // -0: raw names, records ending in NUL
    int digits = 2;               // decimals of the entropy
    bool bounded = false;         // whether --min or --max was given
    // Inclusive bounds on the entropy before rounding.
    double minimum = -std::numeric_limits<double>::infinity();
    double maximum = std::numeric_limits<double>::infinity();
    bool recursive = false;
    bool one_file_system = false;
    unsigned jobs = 1;
    std::vector<std::string> paths; // "-" for the standard input
};

#endif
