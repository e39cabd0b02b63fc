#pragma once
#include "history/TestRecord.h"
#include "history/TestRun.h"

#include <cstdint>
#include <string>

// Tests as the history tests and their driver program make them.

inline constexpr std::int64_t kSampleStartMs = 1704446100000; // 2024-01-05 09:15 UTC
inline constexpr std::int64_t kDayMs = 24 * 60 * 60 * 1000;

// A record with every field given: a form-wound machine, so that it gets a verdict.
TestRecord FullRecord(const std::string& assetId);

// A run of `readings` one second apart: readings with texts as the instrument writes them, with
// now and then an unreadable reply and a lost record, volts once monitored.
TestRun SampleRun(const std::string& runKey, int readings,
                  std::int64_t startWallMs = kSampleStartMs);

// The run's journal as the recorder writes it, with `tail` appended after the last row (a row
// cut short, say).
void WriteJournal(const std::string& path, const TestRun& run, const std::string& tail = {});
// The same, beginning with the key line of a journal written now: `run.runKey` must be a key
// as RunJournal::NewKey() makes one.
void WriteKeyedJournal(const std::string& path, const TestRun& run, const std::string& tail = {});
