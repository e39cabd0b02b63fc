// The record a run takes: the calibration date of another instrument never goes with it, and a
// procedure takes the window's record only for the asset it was given for.
#include "app/RunRecordPlan.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TestRecord WithCalibration(const std::string& instrument) {
    TestRecord record;
    record.asset.id = "M-1";
    record.conditions.instrument = instrument;
    record.conditions.calibrationDue = "2027-06-30";
    return record;
}

TEST(RunRecordPlan, ACalibrationDateGoesOnlyWithTheInstrumentItWasGivenFor) {
    struct Case {
        const char* name;
        const char* namedInRecord; // the instrument the form showed
        const char* runOn;
        const char* dateTaken; // empty: the history's date is looked up
    };
    const Case cases[] = {
        {"the same instrument", "ST5520,000123,V1.02", "ST5520,000123,V1.02", "2027-06-30"},
        {"another instrument", "ST5520,000123,V1.02", "ST5520,000999,V1.02", ""},
        {"the record names none", "", "ST5520,000123,V1.02", ""},
        {"the run's instrument is not known", "ST5520,000123,V1.02", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TestRecord taken = ForInstrument(WithCalibration(c.namedInRecord), c.runOn);
        EXPECT_EQ(taken.conditions.calibrationDue, c.dateTaken);
        EXPECT_EQ(taken.conditions.instrument, c.runOn);

        // A kept record moves to the instrument of its last run: on the next one the rule holds
        // the same way.
        RunRecordPlan plan;
        plan.Give(WithCalibration(c.namedInRecord), true);
        EXPECT_EQ(plan.TakeForRun(c.runOn).conditions.calibrationDue, c.dateTaken);
        EXPECT_EQ(plan.TakeForRun("ST5520,000777,V2.00").conditions.calibrationDue, "");
    }
}

TEST(RunRecordPlan, AProcedureTakesTheRecordOfItsOwnAssetOnly) {
    struct Case {
        const char* name;
        const char* procedureAsset;
        bool kept;
        bool taken;
        bool left; // the record still waits for a run afterwards
    };
    const Case cases[] = {
        {"its asset", "M-1", false, true, false},
        {"its asset, kept", "M-1", true, true, true},
        {"another asset", "M-2", false, false, true},
        {"no asset", "", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunRecordPlan plan;
        plan.Give(WithCalibration("ST5520,000123,V1.02"), c.kept);
        EXPECT_EQ(plan.TakeForProcedure(c.procedureAsset, "ST5520,000123,V1.02").has_value(),
                  c.taken);
        EXPECT_EQ(plan.HasRecord(), c.left);
    }
    EXPECT_FALSE(RunRecordPlan().TakeForProcedure("", "ST5520,000123,V1.02"))
        << "no record given: nothing to take, even for a procedure without an asset";
}

} // namespace
