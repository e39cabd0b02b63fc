// ReadJournal: the journal's rows (see engine/RunCsv.h) back into the records they were made of.
#include "history/JournalFiles.h"

#include "engine/RunCsv.h"
#include "engine/RunJournal.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string_view>

namespace {

// The columns in order are number, wall time, elapsed seconds, ohms, text, volts, gap flag, and a
// whole number that RecordOf checks but does not keep.
constexpr int kFieldCount = 8;
using Fields = std::vector<std::string>;

// One row of fields from `at`; a quoted field may hold commas, quotes (doubled) and line ends.
struct RowText {
    Fields fields;
    std::size_t end = 0; // just after its LF
    int lines = 0;       // the lines it takes up
    bool ended = false;  // found its LF: without, it was cut short
};

RowText RowAt(std::string_view text, std::size_t at) {
    RowText row;
    std::string field;
    bool quoted = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '\n')
            ++row.lines;
        if (quoted) {
            if (c != '"')
                field += c;
            else if (at + 1 < text.size() && text[at + 1] == '"')
                field += text[++at];
            else
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row.fields.push_back(std::move(field));
            field.clear();
        } else if (c == '\n') {
            row.fields.push_back(std::move(field));
            row.end = at + 1;
            row.ended = true;
            return row;
        } else {
            field += c;
        }
    }
    return row;
}

template <typename Number> std::optional<Number> NumberIn(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "12x", " 12" and an empty text all give nothing.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    // Counts years from March, so that a leap day falls at the end of its year; January and
    // February belong to the year before.
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    // Days since 1 March. For 3 July, month + -3 wraps in unsigned arithmetic to 4, and (153 * 4 +
    // 2) / 5 + 3 - 1 = 124.
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era is 400 years or 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    // For 2021-07-03: 5 * 146097 + 7794 - 719468 = 18811.
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

// "2021-07-03T09:05:07.000+02:00" -> ms since 1970 UTC.
std::optional<std::int64_t> WallMsOf(std::string_view time) {
    // The length is tested first, which keeps every index and substr below within the text. A time
    // ending in "Z" is refused.
    if (time.size() != 29 || time[4] != '-' || time[7] != '-' || time[10] != 'T' ||
        time[13] != ':' || time[16] != ':' || time[19] != '.' || time[26] != ':' ||
        (time[23] != '+' && time[23] != '-'))
        return std::nullopt;
    const auto part = [&](std::size_t at, std::size_t length) {
        return NumberIn<int>(time.substr(at, length));
    };
    const auto year = part(0, 4), month = part(5, 2), day = part(8, 2), hour = part(11, 2),
               minute = part(14, 2), second = part(17, 2), millis = part(20, 3),
               offsetHours = part(24, 2), offsetMinutes = part(27, 2);
    if (!year || !month || !day || !hour || !minute || !second || !millis || !offsetHours ||
        !offsetMinutes || *month < 1 || *month > 12 || *day < 1 || *day > 31)
        return std::nullopt;
    const std::int64_t offsetSeconds =
        (time[23] == '-' ? -1 : 1) *
        (std::int64_t{*offsetHours} * 3600 + std::int64_t{*offsetMinutes} * 60);
    const std::int64_t localSeconds = DaysFromCivil(*year, *month, *day) * 86400 +
                                      std::int64_t{*hour} * 3600 + std::int64_t{*minute} * 60 +
                                      *second;
    // Local time is ahead of UTC by the offset, so the offset is subtracted. The example above has
    // 1625303107 local seconds; less 7200 that gives 1625295907000 ms.
    return (localSeconds - offsetSeconds) * 1000 + *millis;
}

std::optional<RecordGap> GapOf(std::string_view flags) {
    // A flag matching none of these makes RecordOf refuse the row, so a new RecordGap value must
    // be added to this list to be readable.
    for (const RecordGap gap : {RecordGap::None, RecordGap::Unreadable, RecordGap::Lost})
        if (flags == GapFlag(gap))
            return gap;
    return std::nullopt;
}

// An empty field is no value; anything else must be a number.
bool OptionalNumber(const std::string& field, std::optional<double>& value) {
    // The result tells whether the field is acceptable, not whether it holds a value: an empty one
    // returns true and leaves `value` as it was.
    if (field.empty())
        return true;
    value = NumberIn<double>(field);
    return value.has_value();
}

std::optional<RunRecord> RecordOf(const Fields& fields) {
    if (fields.size() != kFieldCount)
        return std::nullopt;
    RunRecord record;
    const auto number = NumberIn<int>(fields[0]);
    const auto wallMs = WallMsOf(fields[1]);
    const auto seconds = NumberIn<double>(fields[2]);
    const auto gap = GapOf(fields[6]);
    if (!number || !wallMs || !seconds || !gap || !NumberIn<int>(fields[7]) ||
        !OptionalNumber(fields[3], record.ohms) || !OptionalNumber(fields[5], record.volts))
        return std::nullopt;
    record.number = *number;
    record.wallMs = *wallMs;
    record.seconds = *seconds;
    record.text = fields[4];
    record.gap = *gap;
    return record;
}

// The journal's name after its start time: "20210703-090507_ST5520_000123" -> "ST5520_000123".
// A "-2" that told two runs of one second apart is not part of the instrument.
std::string InstrumentOf(const std::string& runKey) {
    // The first underscore ends the start time; later ones belong to the instrument.
    const std::size_t start = runKey.find('_');
    if (start == std::string::npos)
        return {};
    std::string instrument = runKey.substr(start + 1);
    const std::size_t dash = instrument.rfind('-');
    // Only digits after the last dash are cut: "ST5520_000123-2" loses its "-2". The size test
    // keeps a name ending in a bare dash whole, since the search alone would find nothing wrong
    // with it.
    if (dash != std::string::npos && dash + 1 < instrument.size() &&
        instrument.find_first_not_of("0123456789", dash + 1) == std::string::npos)
        instrument.resize(dash);
    return instrument;
}

// The interval the rows were asked at: the whole seconds between the first two readings.
int IntervalOf(const std::vector<RunRecord>& records) {
    if (records.size() < 2)
        return 1;
    // Rounding absorbs small timing differences: readings at 0.02 s and 5.01 s give 5. Readings
    // under half a second apart round to 0 and are raised to 1.
    return std::max(1, static_cast<int>(std::lround(records[1].seconds - records[0].seconds)));
}

// A key as the journal's writer makes it: 32 lowercase hex digits.
bool IsRunKey(std::string_view key) {
    return key.size() == 32 && key.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

} // namespace

JournalRead ReadJournal(const std::string& journalPath) {
    std::ifstream file(journalPath, std::ios::binary);
    if (!file)
        return {std::nullopt, "cannot be opened", false, {}};
    std::stringstream bytes;
    bytes << file.rdbuf();
    const std::string text = bytes.str();

    JournalRead read;
    TestRun run;
    std::size_t at = 0;
    int line = 1;
    if (text.rfind(RunJournal::kKeyLinePrefix, 0) == 0) {
        const std::size_t end = text.find('\n');
        const std::size_t from = RunJournal::kKeyLinePrefix.size();
        run.runKey = text.substr(from, end == std::string::npos ? end : end - from);
        if (end == std::string::npos || !IsRunKey(run.runKey))
            return {std::nullopt, "not a run journal: its key line is damaged", false, {}};
        read.keyed = true;
        at = end + 1;
        ++line;
    } else {
        // Written before journals had a key line: its name is its key.
        run.runKey = RunKeyOf(journalPath);
    }
    if (text.compare(at, CsvHeader().size(), CsvHeader()) != 0)
        return {std::nullopt, "not a run journal: its first row is not the journal's header", false,
                {}};
    at += CsvHeader().size();
    ++line;

    run.instrument = InstrumentOf(RunKeyOf(journalPath));
    while (at < text.size()) {
        const RowText row = RowAt(text, at);
        std::optional<RunRecord> record = row.ended ? RecordOf(row.fields) : std::nullopt;
        if (record) {
            run.records.push_back(std::move(*record));
            at = row.end;
            line += row.lines;
            continue;
        }
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            break; // cut short by the end of the file
        // Only this line is left out (a quote it opened included): what follows its LF is read
        // again as rows of their own.
        read.damagedLines.push_back(line);
        at = end + 1;
        ++line;
    }

    const std::optional<TestFile> testFile = ReadTestFile(journalPath);
    if (testFile) {
        run.interval = testFile->interval;
        run.startWallMs = testFile->startWallMs;
        run.ending = testFile->ending.value_or(RunEnding::Interrupted);
    } else {
        run.interval = IntervalOf(run.records);
        if (!run.records.empty())
            run.startWallMs =
                run.records.front().wallMs - std::llround(run.records.front().seconds * 1000);
        run.ending = RunEnding::Interrupted;
    }
    read.run = std::move(run);
    return read;
}

bool StartsWithKeyLine(const std::string& journalPath) {
    std::ifstream file(journalPath, std::ios::binary);
    std::string start(RunJournal::kKeyLinePrefix.size(), '\0');
    return file.read(start.data(), static_cast<std::streamsize>(start.size())) &&
           start == RunJournal::kKeyLinePrefix;
}

std::string DamagedLinesText(const std::vector<int>& lines) {
    if (lines.empty())
        return {};
    std::string numbers;
    for (std::size_t n = 0; n < lines.size(); ++n)
        numbers += (n == 0 ? "" : n + 1 == lines.size() ? " and " : ", ") + std::to_string(lines[n]);
    return (lines.size() == 1 ? "line " + numbers + " is damaged and was"
                              : "lines " + numbers + " are damaged and were") +
           " left out";
}
