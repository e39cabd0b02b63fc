#pragma once
#include "history/HistoryStore.h"
#include "history/TestFigures.h"
#include "history/TestRun.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// Tests of a feed pump motor as the history keeps them, with readings that follow a power law so
// that their figures are known: R(t) = r1min * (t / 60 s)^k gives a PI of 10^k.
namespace history_fixture {

inline constexpr std::int64_t kFirstTestMs = 1700000000000; // 2023-11-14
inline constexpr std::int64_t kYearMs = 365LL * 24 * 3600 * 1000;

inline TestRecord MotorRecord(double insulationC) {
    TestRecord record;
    record.asset = {.id = "M7-PUMP",
                    .description = "Feed pump motor",
                    .location = "Hall 2",
                    .kind = AssetKind::RotatingMachine,
                    .ratedKv = 6.6,
                    .insulationClass = InsulationClass::F,
                    .winding = WindingType::FormWoundAc};
    record.conditions.operatorName = "J. Lind";
    record.conditions.insulationC = insulationC;
    record.conditions.ambientC = 18;
    record.conditions.humidityPercent = 60;
    record.conditions.instrument = "ST5520,000123,V1.02";
    record.conditions.testVolts = 5000;
    record.conditions.calibrationDue = "2026-03-31";
    return record;
}

inline TestRun PowerLawRun(const std::string& key, std::int64_t startMs, double r1min, double k) {
    TestRun run;
    run.runKey = key;
    run.startWallMs = startMs;
    run.instrument = "ST5520_000123";
    run.interval = 5;
    for (int seconds = 5, number = 1; seconds <= 600; seconds += 5, ++number) {
        RunRecord record;
        record.number = number;
        record.seconds = seconds;
        record.wallMs = startMs + seconds * 1000LL;
        record.ohms = r1min * std::pow(seconds / 60.0, k);
        record.volts = 5000;
        run.records.push_back(record);
    }
    return run;
}

inline StoredTest StoredOf(std::int64_t id, const TestRecord& record, const TestRun& run) {
    StoredTest test;
    test.id = id;
    test.assetId = record.asset.id;
    test.runKey = run.runKey;
    test.startWallMs = run.startWallMs;
    test.interval = run.interval;
    test.durationSeconds = run.DurationSeconds();
    test.instrument = run.instrument;
    test.conditions = record.conditions;
    test.figures = FiguresOfTest(run.Figures(), record, 20);
    return test;
}

// Yearly tests whose 1 min resistance at 40 °C falls from 400 MΩ by `fall` each year.
struct Series {
    std::vector<TestRecord> records;
    std::vector<TestRun> runs;
};

inline Series YearlyTests(int count, double fall) {
    Series series;
    double r40 = 4e8;
    for (int n = 0; n < count; ++n, r40 *= fall) {
        // Tested at 30 °C: R at 30 °C is twice R at 40 °C.
        series.records.push_back(MotorRecord(30));
        series.runs.push_back(
            PowerLawRun("run-" + std::to_string(n), kFirstTestMs + n * kYearMs, 2 * r40, 0.35));
    }
    return series;
}

} // namespace history_fixture
