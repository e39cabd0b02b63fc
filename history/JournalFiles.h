#pragma once
#include "history/TestRecord.h"
#include "history/TestRun.h"

#include <optional>
#include <string>
#include <vector>

// A run's journal (runs/<key>.csv, written row by row while it runs) and, beside it, its test
// file (runs/<key>.test.json): the record the run is to be stored under (with its place, when the
// run is a measurement of a test of several) and the fields it gives, written when the run
// starts with an asset ID and updated when it ends. With the two, a run that never reached the
// history (the program killed, the database away) is imported later, once.

// "<folder>/<key>.test.json" for the journal "<folder>/<key>.csv".
std::string TestFilePath(const std::string& journalPath);
// "<key>" for the journal "<folder>/<key>.csv": the run key of a journal written before
// journals began with their key line.
std::string RunKeyOf(const std::string& journalPath);

// The history a run is for: its identity (HistoryStore::HistoryId()) once the run's program
// had it open, and where it is (as HistoryStore::ShownLocation() gives it).
struct HistoryName {
    std::string id;
    std::string location;
};

struct TestFile {
    TestRecord record;
    int interval = 1;
    std::int64_t startWallMs = 0;
    // Nothing while the run goes on (or was never ended).
    std::optional<RunEnding> ending;
    // Empty in a test file written before test files named their history.
    HistoryName history{};
};

// Written whole or not at all (a temporary file renamed over the old one).
bool WriteTestFile(const std::string& journalPath, const TestFile& file);
std::optional<TestFile> ReadTestFile(const std::string& journalPath);

struct JournalRead {
    std::optional<TestRun> run; // nothing: not a journal this program wrote
    std::string error;          // why not, for the message
    bool keyed = false;         // it begins with its key line
    std::vector<int> damagedLines; // rows left out, by line number in the file (from 1)
};

// The rows of a journal. A last row without its LF (cut short by a crash) is left out, and so
// is a damaged row in the middle (cut short by a full disk, the rows after it written once the
// line came back); the others are read. The interval and start come from the test file when
// there is one, else from the rows.
JournalRead ReadJournal(const std::string& journalPath);
// Whether the file begins as a journal with its key line does.
bool StartsWithKeyLine(const std::string& journalPath);
// Says which damaged rows were left out, e.g. "line 60 is damaged and was left out"; empty when
// none were.
std::string DamagedLinesText(const std::vector<int>& lines);

// Journals in `folder` that have a test file naming an asset, oldest first.
std::vector<std::string> JournalsWithTestFile(const std::string& folder);
