// What the chart and the plot share: each file's blocks binned to a number
// of columns as they are counted, where the file's size was known before
// reading, so that the columns are the whole length of the bytes measured,
// from the first.
#ifndef ENTROPY_SCAN_BINNING_SINK_H
#define ENTROPY_SCAN_BINNING_SINK_H

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "columns.h"
#include "measurement_sink.h"

class binning_sink : public measurement_sink {
public:
    explicit binning_sink(int columns) : columns_wanted_(columns) {}

    bool file_started(const file_start &file) override
    {
        columns_.reset();
        binned_ = false;
        start_ = file.offset;
        if (file.known_size >= 0)
            columns_.emplace(file.known_size, columns_wanted_);
        return true;
    }

    bool block_counted(const block &counted) override
    {
        if (columns_) {
            block from_start = counted;
            from_start.offset -= start_;
            columns_->add(from_start);
        }
        return true;
    }

    std::unique_ptr<block_batch> block_batch_for(const file_start &file) const override
    {
        if (file.known_size < 0)
            return nullptr;
        return std::make_unique<column_batch>(file, columns_wanted_);
    }

    bool batch_counted(block_batch &batch) override
    {
        if (columns_)
            columns_->join(static_cast<column_batch &>(batch).columns);
        return true;
    }

    bool blocks_ended() override
    {
        binned_ = columns_.has_value();
        return true;
    }

protected:
    // The columns of the file just measured; none when its size was not
    // known before reading.
    const std::vector<column_range> *binned_columns() const
    {
        return binned_ ? &columns_->columns() : nullptr;
    }

private:
    // A stretch's blocks binned, their offsets taken from the file's start.
    struct column_batch : block_batch {
        column_batch(const file_start &file, int count)
            : start(file.offset), columns(file.known_size, count)
        {
        }
        void add(const block &counted) override
        {
            block from_start = counted;
            from_start.offset -= start;
            columns.add(from_start);
        }
        std::int64_t start;
        column_stretch columns;
    };

    const int columns_wanted_;
    std::int64_t start_ = 0; // the offset of the file's first block
    std::optional<column_binner> columns_;
    bool binned_ = false;
};

#endif
