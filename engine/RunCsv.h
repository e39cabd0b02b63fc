#pragma once
#include "engine/RunData.h"

#include <string>

// Runs as comma-separated text, the form of both the exports and the run journal: a header row,
// then one row per result, each ended by LF. A row without its LF was cut short while being
// written. Numbers always use a decimal point; gaps leave the resistance empty and say why in the
// flags column ("unreadable", "lost").

// record,time,elapsed_s,ohms,value,volts,flags,run
std::string CsvHeader();

// One row. The time is ISO 8601 local time with milliseconds and the UTC offset in force then,
// e.g. 2021-07-03T09:05:07.000+02:00.
std::string CsvRow(const RunRecord& record, int runId);

// The flags column's word for a gap: "unreadable", "lost", or empty for a reading.
const char* GapFlag(RecordGap gap);

// The local time of a wall-clock moment as the rows give it.
std::string IsoLocalTime(std::int64_t wallMs);
