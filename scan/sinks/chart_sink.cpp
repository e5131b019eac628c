#include "chart_sink.h"

chart_sink::chart_sink(int width, chart_characters characters, double threshold,
                       scan_output &output)
    : width_(width), characters_(characters), threshold_(threshold), output_(output)
{
}

bool chart_sink::file_started(const file_start &file)
{
    columns_.reset();
    binned_ = false;
    if (file.known_size >= 0)
        columns_.emplace(file.known_size, width_);
    return true;
}

bool chart_sink::block_counted(const block &counted)
{
    if (columns_)
        columns_->add(counted);
    return true;
}

bool chart_sink::blocks_ended()
{
    binned_ = columns_.has_value();
    return true;
}

bool chart_sink::file_measured(const file_measurement &file)
{
    if (!binned_)
        return output_.note(file.name, "size not known before reading: left out of the chart");
    return output_.write(
        chart_lines(file.name, file.known_size, columns_->columns(), characters_, threshold_));
}
