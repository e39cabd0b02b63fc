/*
 * Turns run records into the CSV lines shared by the journal and the exports. CsvRow builds a line
 * field by field in the order CsvHeader names them, taking its time from IsoLocalTime and its flag
 * from GapFlag. Nothing here keeps state, so a row depends only on its arguments and the local
 * time zone.
 */
#include "engine/RunCsv.h"

#include "engine/Format.h"

#include <cstdlib>
#include <ctime>

namespace {

// Quoted when a reader could take it apart otherwise (a value text may hold commas and blanks).
std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\" \r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text) {
        // Inside quotes a quote is doubled: a"b becomes "a""b".
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

// Floor division, so that moments before 1970 still split into whole seconds and milliseconds.
std::int64_t FloorDiv(std::int64_t value, std::int64_t divisor) {
    // C++ division truncates toward zero. For -1 ms it gives 0, the remainder -1 takes one off,
    // and the caller gets second -1 with 999 ms.
    return value / divisor - (value % divisor < 0 ? 1 : 0);
}

} // namespace

const char* GapFlag(RecordGap gap) {
    switch (gap) {
    case RecordGap::Unreadable:
        return "unreadable";
    case RecordGap::Lost:
        return "lost";
    case RecordGap::None:
        break;
    }
    return "";
}

std::string CsvHeader() {
    return "record,time,elapsed_s,ohms,value,volts,flags,run\n";
}

std::string IsoLocalTime(std::int64_t wallMs) {
    const std::int64_t seconds = FloorDiv(wallMs, 1000);
    const int millis = static_cast<int>(wallMs - seconds * 1000);
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&time, &local);
    const long offset = local.tm_gmtoff;
    // The sign is printed separately, so the parts must be positive: -12600 s gives 210 minutes,
    // written -03:30.
    const long offsetMinutes = std::labs(offset) / 60;
    return Format("%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02ld:%02ld", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  millis, offset < 0 ? '-' : '+', offsetMinutes / 60, offsetMinutes % 60);
}

std::string CsvRow(const RunRecord& record, int runId) {
    std::string row =
        Format("%d,%s,%.3f,", record.number, IsoLocalTime(record.wallMs).c_str(), record.seconds);
    if (record.ohms)
        row += Format("%.10g", *record.ohms);
    row += ',' + CsvField(record.text) + ',';
    if (record.volts)
        row += Format("%.1f", *record.volts);
    row += Format(",%s,%d\n", GapFlag(record.gap), runId);
    return row;
}
