// Several sinks fed as one, in the order they were added.
#ifndef ENTROPY_SCAN_SINK_LIST_H
#define ENTROPY_SCAN_SINK_LIST_H

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "measurement_sink.h"

// Passes each call on to a list of sinks and folds their answers into one. Batches and prepared
// text are matched to sinks by position: block_batch_for and prepare_file make a part for each
// entry of sinks_, and batch_counted and file_measured hand the parts back in that order. So no
// sink may be added between the making of a part and its return, and each must outlive its use
// here, as only its address is kept.
class sink_list : public measurement_sink {
public:
    void add(measurement_sink &sink) { sinks_.push_back(&sink); }

    // Each call goes to every sink; false when one of them took no more.
    bool file_started(const file_start &file) override
    {
        return every([&](measurement_sink &sink) { return sink.file_started(file); });
    }
    bool block_counted(const block &counted) override
    {
        return every([&](measurement_sink &sink) { return sink.block_counted(counted); });
    }
    std::unique_ptr<block_batch> block_batch_for(const file_start &file) const override
    {
        auto batches = std::make_unique<batch_list>();
        bool any = false;
        for (const measurement_sink *sink : sinks_) {
            batches->of_each.push_back(sink->block_batch_for(file));
            any = any || batches->of_each.back() != nullptr;
        }
        // Null when no sink wants blocks, the answer a single such sink gives.
        return any ? std::move(batches) : nullptr;
    }
    bool batch_counted(block_batch &batch) override
    {
        // Valid only for a batch that block_batch_for of this class made.
        auto &batches = static_cast<batch_list &>(batch);
        bool taken = true;
        for (std::size_t i = 0; i < sinks_.size(); ++i)
            if (batches.of_each[i])
                taken = sinks_[i]->batch_counted(*batches.of_each[i]) && taken;
        return taken;
    }
    bool blocks_ended() override
    {
        return every([](measurement_sink &sink) { return sink.blocks_ended(); });
    }
    // Each sink's text after its length, in the order of the sinks.
    void prepare_file(const file_measurement &file, std::string *text) const override
    {
        for (const measurement_sink *sink : sinks_) {
            const std::size_t at = text->size();
            // Zeros hold the place of a length not known until the sink has appended. With an
            // 8-byte size_t, 5 bytes added to an empty text leave 13, and 13 - 0 - 8 gives 5; the
            // next length then starts at 13, unaligned, hence memcpy.
            text->append(sizeof(std::size_t), '\0');
            sink->prepare_file(file, text);
            const std::size_t length = text->size() - at - sizeof(std::size_t);
            std::memcpy(text->data() + at, &length, sizeof length);
        }
    }
    bool file_measured(const file_measurement &file) override
    {
        if (!file.prepared)
            return every([&](measurement_sink &sink) { return sink.file_measured(file); });
        std::string_view left = *file.prepared;
        // A sink that prepared nothing has length 0 and gets an empty view, not an absent one,
        // which tells it that preparing was done.
        return every([&](measurement_sink &sink) {
            std::size_t length = 0;
            std::memcpy(&length, left.data(), sizeof length);
            file_measurement own = file;
            own.prepared = left.substr(sizeof length, length);
            left.remove_prefix(sizeof length + length);
            return sink.file_measured(own);
        });
    }
    bool file_failed(const std::string &name, int error) override
    {
        return every([&](measurement_sink &sink) { return sink.file_failed(name, error); });
    }
    void bytes_read(std::int64_t total) override
    {
        for (measurement_sink *sink : sinks_)
            sink->bytes_read(total);
    }

private:
    // Each sink's batch, in the order of the sinks; null for those that
    // take no blocks.
    struct batch_list : block_batch {
        void add(const block &counted) override
        {
            for (const std::unique_ptr<block_batch> &each : of_each)
                if (each)
                    each->add(counted);
        }
        std::size_t bytes_held() const override
        {
            std::size_t held = 0;
            for (const std::unique_ptr<block_batch> &each : of_each)
                if (each)
                    held += each->bytes_held();
            return held;
        }
        std::vector<std::unique_ptr<block_batch>> of_each;
    };

    template <typename Call> bool every(Call call)
    {
        bool taken = true;
        // The call stands left of &&, so a sink is still called after an earlier one returned
        // false.
        for (measurement_sink *sink : sinks_)
            taken = call(*sink) && taken;
        return taken;
    }

    std::vector<measurement_sink *> sinks_;
};

#endif
