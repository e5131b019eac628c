#include "scan.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <optional>

#include "chart_sink.h"
#include "failures.h"
#include "file_system.h"
#include "messages.h"
#include "plot_sink.h"
#include "producer.h"
#include "progress.h"
#include "records.h"
#include "sink_list.h"
#include "standard_streams.h"
#include "statistics.h"
#include "total_sink.h"

namespace {

producer_options producer_options_of(const scan_settings &settings)
{
    producer_options options;
    options.paths = settings.paths;
    options.recursive = settings.recursive;
    options.one_file_system = settings.one_file_system;
    options.jobs = settings.jobs;
    options.block_size = settings.block_size;
    options.sums = sums_needed(settings.fields);
    options.range = {settings.offset, settings.length};
    return options;
}

// The records that the block view's options ask for: a run's, a block's,
// or else a file's.
record_kind record_kind_of(const scan_settings &settings)
{
    if (settings.region_threshold || settings.low_region_threshold)
        return record_kind::run;
    return settings.block_records ? record_kind::block : record_kind::file;
}

// The fields of kind's records that --fields chose; options checked that
// they carry them.
std::vector<const record_field *> chosen_fields(const scan_settings &settings, record_kind kind)
{
    if (settings.fields.empty())
        return fields_of(kind);
    std::vector<const record_field *> fields;
    std::string unused;
    fields_for(kind, settings.fields, &fields, &unused);
    return fields;
}

record_choice record_choice_of(const scan_settings &settings)
{
    record_choice choice;
    choice.fields = chosen_fields(settings, record_kind_of(settings));
    if (settings.random_level)
        choice.random = random_test{*settings.random_level};
    if (settings.region_random_level)
        choice.random_runs = random_test{*settings.region_random_level};
    choice.run_keep = settings.region_keep;
    choice.low_runs = settings.low_region_threshold;
    // Runs of both kinds say which each is, in every format.
    const record_field *level = field_named("level");
    if (settings.region_threshold && settings.low_region_threshold &&
        std::find(choice.fields.begin(), choice.fields.end(), level) == choice.fields.end())
        choice.fields.insert(choice.fields.end() - 1, level);
    return choice;
}

// The chart's width: standard output's terminal's, else COLUMNS's, else 80.
int chart_width()
{
    int width = terminal_width();
    if (width <= 0) {
        const char *columns = std::getenv("COLUMNS");
        width = columns != nullptr ? width_from_columns(columns) : 0;
    }
    if (width <= 0)
        width = 80;
    return std::min(width, most_chart_width);
}

// The plot, to the file opened for it, which it replaces.
void save_plot(const plot_sink &plot, std::FILE *out, const std::string &path, scan_output &output)
{
    int error = 0;
    plot.draw([&](std::string_view piece) {
        if (error == 0 && std::fwrite(piece.data(), 1, piece.size(), out) != piece.size())
            error = errno;
    });
    if (std::fclose(out) != 0 && error == 0)
        error = errno;
    if (error != 0)
        output.fail(path, std::strerror(error));
}

// The sinks that the command line asks for, fed by the producer. With
// --chart the chart takes the place of records. plot_file is open for the
// plot when there is one.
void scan(const scan_settings &settings, std::FILE *plot_file, progress_line &progress,
          standard_streams &streams)
{
    failure_messages failures(streams);
    progress_sink shown(progress);
    sink_list sinks;
    sinks.add(failures);
    sinks.add(shown);
    std::optional<plot_sink> plot;
    if (!settings.plot_path.empty()) {
        // The runs of random blocks have no level to draw.
        const plot_thresholds thresholds =
            settings.region_random_level
                ? plot_thresholds{}
                : plot_thresholds{settings.region_threshold, settings.region_keep};
        sinks.add(plot.emplace(settings.block_size, thresholds, !settings.chart, streams));
    }
    std::optional<chart_sink> chart;
    if (settings.chart)
        sinks.add(chart.emplace(
            chart_width(), settings.ascii ? chart_characters::ascii : chart_characters::blocks,
            settings.region_threshold.value_or(default_chart_threshold), streams));
    const record_style style{settings.format, settings.null_terminated, settings.digits};
    std::optional<record_sink> records;
    if (!settings.chart)
        sinks.add(records.emplace(
            style, entropy_bounds{settings.minimum, settings.maximum, settings.bounded},
            record_kind_of(settings), settings.region_threshold, streams,
            record_choice_of(settings)));
    std::optional<total_sink> total;
    if (settings.total)
        sinks.add(total.emplace(style, chosen_fields(settings, record_kind::file),
                                sums_needed(settings.fields), streams));
    bool written = !records || records->start();
    if (written)
        measure_files(producer_options_of(settings), sinks);
    if (written && total)
        total->finish();
    streams.erase_progress();
    if (plot)
        save_plot(*plot, plot_file, settings.plot_path, streams);
}

} // namespace

int run_scan(const scan_settings &settings, const std::string &prog)
{
    // Opened before the first byte is read: a plot that cannot be written
    // would otherwise fail only after the whole scan.
    std::FILE *plot_file = nullptr;
    if (!settings.plot_path.empty()) {
        plot_file = std::fopen(settings.plot_path.c_str(), "wb");
        if (plot_file == nullptr) {
            report_usage_error(prog, settings.plot_path + ": " + std::strerror(errno));
            return 2;
        }
    }
    // Records leave in large writes, not one a line; at a terminal
    // standard_streams flushes each.
    static char output_buffer[1 << 16];
    std::setvbuf(stdout, output_buffer, _IOFBF, sizeof output_buffer);
    progress_line progress(error_is_terminal());
    standard_streams streams(prog, progress, output_is_terminal());
    try {
        scan(settings, plot_file, progress, streams);
    } catch (const std::bad_alloc &) {
        streams.report_error("memory exhausted");
        return 1;
    } catch (const std::exception &failure) {
        streams.report_error(failure.what());
        return 1;
    }
    return streams.close();
}
