/*
 * Writes a file's chart from the columns that binning_sink filled. They can be read only after
 * blocks_ended and before the next file_started, so file_measured must come between the two.
 */
#include "chart_sink.h"

chart_sink::chart_sink(int width, chart_characters characters, double threshold,
                       scan_output &output)
    : binning_sink(width), characters_(characters), threshold_(threshold), output_(output)
{
}

bool chart_sink::file_measured(const file_measurement &file)
{
    const std::vector<column_range> *columns = binned_columns();
    if (columns == nullptr)
        return output_.note(file.name, "size not known before reading: left out of the chart");
    return output_.write(
        chart_lines(file.name, file.known_size, *columns, characters_, threshold_));
}
