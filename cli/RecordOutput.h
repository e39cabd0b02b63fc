#pragma once
#include "cli/Options.h"
#include "engine/RunData.h"

#include <QIODevice>
#include <string>

// The records of `run` as they are taken: CSV rows exactly as the run journal writes them, or one
// JSON object per line. Each record is written and flushed at once, so that a reader of the
// file, or of a pipe, sees it the moment it is taken.
class RecordWriter {
public:
    RecordWriter(QIODevice& device, RecordFormat format) : m_device(device), m_format(format) {}

    // What comes before the first record: the CSV header row; nothing for JSON lines. False when
    // the device takes not all of it.
    bool Begin();
    bool Write(const RunRecord& record, int runId);

private:
    bool Put(const std::string& text);

    QIODevice& m_device;
    RecordFormat m_format;
};

// One record as a JSON object on one line, LF ended: record, time (ISO 8601 local time as in the
// CSV), elapsed_s, ohms (null for a gap), value (the text as received), volts (null before the
// first voltage), flags ("", "unreadable", "lost"), run.
std::string JsonLine(const RunRecord& record, int runId);
