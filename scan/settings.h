// What the command line asks of a scan.
#ifndef ENTROPY_SCAN_SETTINGS_H
#define ENTROPY_SCAN_SETTINGS_H

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "fields.h"
#include "record_style.h"

struct scan_settings {
    record_format format = record_format::tsv;
    bool null_terminated = false; // -0: raw names, records ending in NUL
    int digits = 2;               // decimals of the entropy
    // --fields, in the order given: empty for the records' default.
    std::vector<const record_field *> fields;
    std::optional<double> random_level; // --random: only bytes random at it
    bool total = false;                 // --total: a last record of all
    bool bounded = false;               // whether --min or --max was given
    // Inclusive bounds on the entropy before rounding.
    double minimum = -std::numeric_limits<double>::infinity();
    double maximum = std::numeric_limits<double>::infinity();
    bool recursive = false;
    bool one_file_system = false;
    unsigned jobs = 1;
    std::vector<std::string> paths; // "-" for the standard input
    // --offset and --length: the bytes of each file measured.
    std::int64_t offset = 0;
    std::int64_t length = std::numeric_limits<std::int64_t>::max();

    // The block view: 0 when none of its options was given.
    std::int64_t block_size = 0;
    bool block_records = false;                 // --blocks: one record a block
    std::optional<double> region_threshold;     // --regions: one record a run
    std::optional<double> region_keep;          // --regions=HIGH:LOW: LOW
    std::optional<double> region_random_level;  // --regions=random: of blocks random at it
    std::optional<double> low_region_threshold; // --low-regions: runs of blocks below it
    std::string plot_path;                      // --plot: empty when none
    bool chart = false;                         // --chart, in place of records
    bool ascii = false;                         // its characters
};

// The block size of --regions, --plot and --chart when --blocks gives none:
// a page, as firmware images are laid out.
inline constexpr std::int64_t default_block_size = 4096;

#endif
