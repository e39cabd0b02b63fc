/*
 * Holds the record for the next run and hands out copies fitted to the instrument.
 */
#include "app/RunRecordPlan.h"

void RunRecordPlan::Give(const TestRecord& record, bool keep) {
    m_next = record;
    m_kept = keep;
}

TestRecord RunRecordPlan::TakeForRun(const std::string& identity) {
    TestRecord record = ForInstrument(m_next, identity);
    // The fitted record is what is kept: a calibration date dropped for one instrument does not
    // come back with the next run.
    if (m_kept)
        m_next = record;
    else
        *this = {};
    return record;
}

std::optional<TestRecord> RunRecordPlan::TakeForProcedure(const std::string& assetId,
                                                          const std::string& identity) {
    // Refused before anything is taken, so the record stays for a later run.
    if (!HasRecord() || m_next.asset.id != assetId)
        return std::nullopt;
    return TakeForRun(identity);
}

TestRecord ForInstrument(TestRecord record, const std::string& identity) {
    TestConditions& conditions = record.conditions;
    if (conditions.instrument.empty() || conditions.instrument != identity)
        conditions.calibrationDue.clear();
    conditions.instrument = identity;
    return record;
}
