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

// Ten minutes of readings, `interval` seconds apart.
inline TestRun PowerLawRun(const std::string& key, std::int64_t startMs, double r1min, double k,
                           int interval = 5) {
    TestRun run;
    run.runKey = key;
    run.startWallMs = startMs;
    run.instrument = "ST5520_000123";
    run.interval = interval;
    for (int seconds = interval, number = 1; seconds <= 600; seconds += interval, ++number) {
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
    test.place = record.place;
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

// A measuring point of a test of several: its voltage and its 1 min resistance at 30 °C.
struct MeasuredPoint {
    std::string point;
    double volts = 0;
    double r1min = 0;
};

// The plan of a test that measures `points` in their order.
inline std::vector<PlannedStep> PlanOfPoints(const std::vector<MeasuredPoint>& points) {
    std::vector<PlannedStep> plan;
    for (std::size_t n = 0; n < points.size(); ++n)
        plan.push_back({static_cast<int>(n + 1), points[n].point,
                        static_cast<int>(std::lround(points[n].volts))});
    return plan;
}

// The measurements of one test of several (`procedure`) on the pump motor at 30 °C, one a
// quarter of an hour after the other, in step order; readings `interval` seconds apart.
inline Series ProcedureTest(const std::string& procedure, const std::vector<MeasuredPoint>& points,
                            int interval = 5) {
    Series series;
    for (std::size_t n = 0; n < points.size(); ++n) {
        TestRecord record = MotorRecord(30);
        record.conditions.testVolts = points[n].volts;
        record.place = MeasurementPlace{"test-" + procedure, procedure, static_cast<int>(n + 1),
                                        points[n].point, PlanOfPoints(points)};
        series.records.push_back(record);
        series.runs.push_back(PowerLawRun(procedure + "-" + std::to_string(n + 1),
                                          kFirstTestMs + static_cast<std::int64_t>(n) * 900000,
                                          points[n].r1min, 0.35, interval));
    }
    return series;
}

} // namespace history_fixture
