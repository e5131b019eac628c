#include "records.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string_view>

#include "base64.h"
#include "messages.h"
#include "shown_name.h"
#include "statistics.h"

namespace {

// A field quoted by RFC 4180 only where a reader could take it otherwise:
// a comma, a quote, CR or LF inside, or a space at either end that some
// readers trim.
std::string csv_field(const std::string &text)
{
    const bool quoted = text.find_first_of(",\"\r\n") != std::string::npos ||
                        (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quoted)
        return text;
    std::string field = "\"";
    for (const char c : text) {
        if (c == '"')
            field += '"';
        field += c;
    }
    return field + '"';
}

// A JSON string whose value is text, valid UTF-8: a quote and a backslash
// escaped, a newline, CR and tab as jq writes them and every other control
// character (C0, DEL, C1) as \u, so that the line cannot drive a terminal.
std::string json_string(std::string_view text)
{
    std::string quoted = "\"";
    while (!text.empty()) {
        const std::size_t length = utf8_sequence_length(text);
        const std::string_view piece = text.substr(0, length);
        text.remove_prefix(length);
        if (piece == "\"" || piece == "\\") {
            quoted += '\\';
            quoted += piece;
        } else if (piece == "\n" || piece == "\r" || piece == "\t") {
            quoted += piece == "\n" ? "\\n" : piece == "\r" ? "\\r" : "\\t";
        } else if (is_control_character(piece)) {
            // C1's U+0080 to U+009F are C2 80 to C2 9F: the last byte is the code.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x",
                          static_cast<unsigned char>(piece.back()));
            quoted += escape;
        } else {
            quoted += piece;
        }
    }
    return quoted + '"';
}

// A name as text that reads back as a JSON or CSV reader returns it, and
// its raw bytes in base64 where the text cannot hold them.
struct written_name {
    std::string text;  // valid UTF-8, each byte not part of it as U+FFFD
    std::string bytes; // empty where the name is valid UTF-8
};

written_name written(std::string_view name)
{
    written_name result;
    bool valid = true;
    for (std::string_view rest = name; !rest.empty();) {
        const std::size_t length = utf8_sequence_length(rest);
        if (length == 0) {
            valid = false;
            result.text += "\xEF\xBF\xBD";
            rest.remove_prefix(1);
        } else {
            result.text += rest.substr(0, length);
            rest.remove_prefix(length);
        }
    }
    if (!valid)
        result.bytes = base64(name);
    return result;
}

// A field as tsv or csv writes it: no figure is an empty field.
std::string delimited(const record_style &style, const record_field &field,
                      const measured_stretch &stretch)
{
    const std::optional<std::string> text = field.text(stretch, style.digits);
    if (!text)
        return "";
    if (!field.is_name)
        return *text;
    if (style.format == record_format::csv) {
        const written_name name = written(*text);
        return csv_field(name.text) + ',' + name.bytes;
    }
    return style.null_terminated ? *text : shown_text(*text);
}

std::string json_value(const record_field &field, const measured_stretch &stretch, int digits)
{
    const std::optional<std::string> text = field.text(stretch, digits);
    if (!text)
        return "null";
    if (!field.is_name) {
        // A word, as a run's level, is a string; a figure of several
        // numbers, as the counts, an array.
        if (!text->empty() && text->front() >= 'a' && text->front() <= 'z')
            return json_string(*text);
        if (text->find(' ') == std::string::npos)
            return *text;
        std::string array = *text;
        std::replace(array.begin(), array.end(), ' ', ',');
        return '[' + array + ']';
    }
    const written_name name = written(*text);
    std::string value = json_string(name.text);
    if (!name.bytes.empty())
        value += ",\"" + std::string(field.name) + "_bytes\":\"" + name.bytes + '"';
    return value;
}

std::string json_record(const record_style &style, std::vector<const record_field *> fields,
                        const measured_stretch &stretch)
{
    std::stable_sort(
        fields.begin(), fields.end(),
        [](const record_field *a, const record_field *b) { return a->json_rank < b->json_rank; });
    std::string record = "{";
    for (const record_field *field : fields) {
        if (record.size() > 1)
            record += ',';
        record +=
            '"' + std::string(field->name) + "\":" + json_value(*field, stretch, style.digits);
    }
    return record + "}\n";
}

// The figure, or the end of the range that exact arithmetic gives table.
double exact_at_the_ends(const occurrence_table &table, double figure)
{
    const std::int64_t first = table[0];
    const auto occurring =
        std::count_if(table.begin(), table.end(), [](std::int64_t count) { return count != 0; });
    if (occurring == 1)
        return 0;
    if (std::all_of(table.begin(), table.end(), [&](std::int64_t count) { return count == first; }))
        return 8;
    return figure;
}

} // namespace

bool random_test::holds(const occurrence_table &table) const
{
    const std::optional<double> p = chi_square_probability(table);
    return p && alpha <= *p && *p <= 1 - alpha;
}

bool entropy_bounds::hold(const occurrence_table &table, float bits_per_byte) const
{
    if (!bounded)
        return true;
    if (std::isnan(bits_per_byte))
        return false;
    const double value =
        exact_at_the_ends(table, std::clamp(static_cast<double>(bits_per_byte), 0.0, 8.0));
    return minimum <= value && value <= maximum;
}

std::string records_header(const record_style &style,
                           const std::vector<const record_field *> &fields)
{
    if (style.format != record_format::csv)
        return "";
    std::string header;
    for (const record_field *field : fields) {
        header += (header.empty() ? "" : ",") + std::string(field->name);
        if (field->is_name)
            header += "," + std::string(field->name) + "_bytes";
    }
    return header + "\r\n";
}

std::string format_record(const record_style &style,
                          const std::vector<const record_field *> &fields,
                          const measured_stretch &stretch)
{
    if (style.format == record_format::json)
        return json_record(style, fields, stretch);
    const char *separator = style.format == record_format::csv ? "," : "\t";
    std::string record;
    for (const record_field *field : fields) {
        if (field != fields.front())
            record += separator;
        record += delimited(style, *field, stretch);
    }
    if (style.format == record_format::csv)
        return record + "\r\n";
    return record + (style.null_terminated ? '\0' : '\n');
}

record_sink::record_sink(const record_style &style, const entropy_bounds &bounds, record_kind kind,
                         std::optional<double> run_threshold, scan_output &output,
                         const record_choice &choice)
    : style_(style), bounds_(bounds), kind_(kind),
      fields_(choice.fields.empty() ? fields_of(kind) : choice.fields), random_(choice.random),
      output_(output)
{
    if (kind_ != record_kind::run)
        return;
    // The runs of both kinds share no block, so each ends before the next
    // starts: their records come in offset order as they are found.
    auto found = [this](int finder, std::string_view level) {
        return [this, finder, level](const region &run) { this->found(run, finder, level); };
    };
    if (choice.random_runs)
        runs_.emplace(
            [test = *choice.random_runs](const block &next) { return test.holds(*next.table); },
            found(0, "random"));
    else if (run_threshold)
        runs_.emplace(*run_threshold, choice.run_keep.value_or(*run_threshold), found(0, "high"));
    if (choice.low_runs)
        low_runs_.emplace(
            [below = *choice.low_runs](const block &next) {
                return static_cast<double>(next.bits_per_byte) < below;
            },
            found(1, "low"));
}

bool record_sink::start()
{
    const std::string header = records_header(style_, fields_);
    return header.empty() || output_.write(header);
}

bool record_sink::file_started(const file_start &file)
{
    name_ = file.name;
    for (std::optional<region_finder> *finder : {&runs_, &low_runs_})
        if (*finder)
            (*finder)->restart();
    return true;
}

bool record_sink::block_counted(const block &counted)
{
    if (kind_ == record_kind::block)
        return write({name_,
                      counted.offset,
                      *counted.table,
                      {counted.length, counted.bits_per_byte},
                      counted.sums});
    for (std::optional<region_finder> *finder : {&runs_, &low_runs_})
        if (*finder)
            (*finder)->add(counted);
    return written_;
}

// A batch's block records, written in the job that counts them, or what
// its blocks hold of each kind of run.
struct record_sink::batch : block_batch {
    batch(const record_sink &of, const std::string &file_name) : sink(of), name(file_name)
    {
        if (sink.runs_)
            runs = std::make_unique<run_stretch>(*sink.runs_);
        if (sink.low_runs_)
            low_runs = std::make_unique<run_stretch>(*sink.low_runs_);
    }

    void add(const block &counted) override
    {
        if (sink.kind_ == record_kind::block) {
            const std::optional<std::string> record =
                sink.record_of({name,
                                counted.offset,
                                *counted.table,
                                {counted.length, counted.bits_per_byte},
                                counted.sums});
            if (record)
                records += *record;
        }
        for (const std::unique_ptr<run_stretch> *stretch : {&runs, &low_runs})
            if (*stretch)
                (*stretch)->add(counted);
    }

    std::size_t bytes_held() const override { return records.size(); }

    const record_sink &sink;
    const std::string &name;
    std::string records;
    // Each on the heap, only for the runs looked for: a table or two of
    // 2 KiB each.
    std::unique_ptr<run_stretch> runs;
    std::unique_ptr<run_stretch> low_runs;
};

std::unique_ptr<block_batch> record_sink::block_batch_for(const file_start &file) const
{
    if (kind_ == record_kind::file)
        return nullptr;
    return std::make_unique<batch>(*this, file.name);
}

bool record_sink::batch_counted(block_batch &counted)
{
    const auto &stretch = static_cast<const batch &>(counted);
    if (kind_ == record_kind::block)
        return stretch.records.empty() || output_.write(stretch.records);
    // The runs that end in the batch are found finder by finder, and written
    // as found block by block: by their end, the first finder's first.
    joining_ = true;
    if (runs_)
        runs_->join(*stretch.runs);
    if (low_runs_)
        low_runs_->join(*stretch.low_runs);
    joining_ = false;
    std::stable_sort(found_.begin(), found_.end(), [](const found_run &a, const found_run &b) {
        return a.end != b.end ? a.end < b.end : a.kind < b.kind;
    });
    for (const found_run &run : found_)
        if (written_)
            written_ = output_.write(run.record);
    found_.clear();
    return written_;
}

bool record_sink::blocks_ended()
{
    for (std::optional<region_finder> *finder : {&runs_, &low_runs_})
        if (*finder)
            (*finder)->finish();
    return written_;
}

void record_sink::prepare_file(const file_measurement &file, std::string *text) const
{
    if (kind_ != record_kind::file)
        return;
    const std::optional<std::string> record =
        record_of({file.name, 0, file.table, file.result, &file.sums});
    if (record)
        *text += *record;
}

bool record_sink::file_measured(const file_measurement &file)
{
    if (kind_ != record_kind::file)
        return true;
    if (file.prepared)
        return file.prepared->empty() || output_.write(*file.prepared);
    return write({file.name, 0, file.table, file.result, &file.sums});
}

void record_sink::found(const region &run, int kind, std::string_view level)
{
    const measured_stretch stretch{name_, run.start, *run.table, run.result, run.sums, level};
    if (!joining_) {
        if (written_)
            written_ = write(stretch);
        return;
    }
    std::optional<std::string> record = record_of(stretch);
    if (record)
        found_.push_back({run.end, kind, std::move(*record)});
}

std::optional<std::string> record_sink::record_of(const measured_stretch &stretch) const
{
    if (!bounds_.hold(stretch.table, stretch.result.bits_per_byte))
        return std::nullopt;
    if (random_ && !random_->holds(stretch.table))
        return std::nullopt;
    return format_record(style_, fields_, stretch);
}

bool record_sink::write(const measured_stretch &stretch)
{
    const std::optional<std::string> record = record_of(stretch);
    return !record || output_.write(*record);
}
