// How the records are written: their format, their ends and their digits.
#ifndef ENTROPY_SCAN_RECORD_STYLE_H
#define ENTROPY_SCAN_RECORD_STYLE_H

enum class record_format { tsv, csv, json };

struct record_style {
    record_format format = record_format::tsv;
    bool null_terminated = false; // -0: raw names, records ending in NUL
    int digits = 2;               // decimals of the entropy
};

#endif
