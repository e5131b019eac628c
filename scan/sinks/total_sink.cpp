/*
 * Gathers every measured file into one table and one byte_sums, then formats them as a single
 * record with an empty name. finish comes once, after the last file_measured.
 */
#include "total_sink.h"

#include <string>
#include <utility>

#include "records.h"

total_sink::total_sink(const record_style &style, std::vector<const record_field *> fields,
                       unsigned sums_wanted, scan_output &output)
    : style_(style), fields_(std::move(fields)), output_(output), sums_(sums_wanted, 0)
{
}

bool total_sink::file_measured(const file_measurement &file)
{
    add_table(file.table, &table_);
    // The first file's sums are taken whole; only later ones have something before them to join.
    if (files_ == 0)
        sums_ = file.sums;
    else
        sums_.join(file.sums);
    ++files_;
    return true;
}

bool total_sink::finish()
{
    std::string record = format_record(style_, fields_, {"", 0, table_, entropy(&table_), &sums_});
    // json tells the total apart by more than its empty name.
    if (style_.format == record_format::json)
        record.insert(record.size() - 2, ",\"total\":true,\"files\":" + std::to_string(files_));
    return output_.write(record);
}
