#pragma once
#include "history/JournalFiles.h"
#include "history/TestRecord.h"
#include "history/TestRun.h"

#include <optional>

// The record a journal is stored under when it is imported: what its test file knows of the
// run, with what the caller adds to it.
// - Without a record given, the test file's as it stands.
// - A record given names the asset. The fields it gives replace the test file's; the test
//   file's asset details are kept only when it names the same asset.
// - What the instrument said of the run, its identity and its test voltage, and the run's place
//   in a procedure are the journal's: a caller's (of the instrument it is connected to now)
//   never replace them. A journal without a test file is of the instrument it is named after,
//   at a test voltage not known.
// Nothing when neither names an asset.
std::optional<TestRecord> RecordOfImport(const std::optional<TestFile>& file,
                                         const std::optional<TestRecord>& given,
                                         const TestRun& run);
