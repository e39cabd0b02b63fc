/*
 * Makes the data that the history tests store and compare: a fully filled record, a run computed
 * from the index of each reading, and that run written out as a journal. Nothing is random, so the
 * same arguments give the same run again. Both journal writers go through WriteRows and differ
 * only in what stands before the header.
 */
#include "SampleTests.h"

#include "engine/Format.h"
#include "engine/RunCsv.h"
#include "engine/RunJournal.h"

#include <cmath>
#include <fstream>

// The texts hold commas, quotes, an apostrophe, a line break and Chinese characters, so that a
// fault in quoting or encoding on the way through a store shows.
TestRecord FullRecord(const std::string& assetId) {
    TestRecord record;
    record.asset = {assetId,
                    "Boiler feed pump motor, 电机",
                    "Hall 2, bay \"C\"",
                    AssetKind::RotatingMachine,
                    6.6,
                    InsulationClass::F,
                    WindingType::FormWoundAc,
                    12,
                    "motor-phases"};
    TestConditions& conditions = record.conditions;
    conditions.purpose = TestPurpose::AfterRepair;
    conditions.operatorName = "Ana O'Neil";
    conditions.ambientC = 21.5;
    conditions.insulationC = 32.25;
    conditions.humidityPercent = 48;
    conditions.instrument = "ST5520,000123,1.02";
    conditions.testVolts = 5000;
    conditions.calibrationDue = "2025-06-30";
    conditions.typedFactor = std::nullopt;
    conditions.notes = "Rewound;\nleads cleaned, \"dry\" — 干燥";
    return record;
}

// The count must not be negative: cast to size_t it would become huge and reserve would throw.
// Zero gives a run without records.
TestRun SampleRun(const std::string& runKey, int readings, std::int64_t startWallMs) {
    TestRun run;
    run.runKey = runKey;
    run.startWallMs = startWallMs;
    run.instrument = "ST5520_000123";
    run.interval = 1;
    run.ending = RunEnding::Stopped;
    run.records.reserve(static_cast<std::size_t>(readings));
    for (int n = 0; n < readings; ++n) {
        RunRecord record;
        record.number = n + 1;
        // Whole milliseconds, as the journal and the store keep them.
        record.seconds = ((n + 1) * 1000 + n % 7) / 1000.0;
        // Rounded, not cut off, because seconds is a binary fraction. Index 8 gives 9.001 s and so
        // 9001 ms after the start.
        record.wallMs = startWallMs + std::llround(record.seconds * 1000);
        // Indexes 13, 110 and so on are lost and have neither text nor ohms. Indexes 5, 94 and so
        // on keep a text without ohms.
        if (n % 97 == 13) {
            record.gap = RecordGap::Lost;
        } else if (n % 89 == 5) {
            record.gap = RecordGap::Unreadable;
            record.text = "OVER";
        } else {
            // Rises slowly from 1.2e9: index 15 gives twice that. The number is read back from its
            // text, so the two agree exactly.
            const double ohms = 1.2e9 * std::pow(1.0 + n, 0.25);
            record.text = Format("%.3E", ohms);
            record.ohms = std::strtod(record.text.c_str(), nullptr);
        }
        // The first record has no volts. After it they cycle through 4999.5, 4999 and 5000.
        if (n > 0)
            record.volts = 5000.0 - (n % 3) * 0.5;
        run.records.push_back(record);
    }
    return run;
}

namespace {

void WriteRows(const std::string& path, const std::string& start, const TestRun& run,
               const std::string& tail) {
    std::ofstream file(path, std::ios::binary);
    file << start << CsvHeader();
    for (const RunRecord& record : run.records)
        file << CsvRow(record, 1);
    file << tail;
}

} // namespace

void WriteJournal(const std::string& path, const TestRun& run, const std::string& tail) {
    WriteRows(path, {}, run, tail);
}

void WriteKeyedJournal(const std::string& path, const TestRun& run, const std::string& tail) {
    WriteRows(path, RunJournal::KeyLine(run.runKey), run, tail);
}
