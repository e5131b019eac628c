// Several sinks fed as one, in the order they were added.
#ifndef ENTROPY_SCAN_SINK_LIST_H
#define ENTROPY_SCAN_SINK_LIST_H

#include <vector>

#include "measurement_sink.h"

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
    bool blocks_ended() override
    {
        return every([](measurement_sink &sink) { return sink.blocks_ended(); });
    }
    bool file_measured(const file_measurement &file) override
    {
        return every([&](measurement_sink &sink) { return sink.file_measured(file); });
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
    template <typename Call> bool every(Call call)
    {
        bool taken = true;
        for (measurement_sink *sink : sinks_)
            taken = call(*sink) && taken;
        return taken;
    }

    std::vector<measurement_sink *> sinks_;
};

#endif
