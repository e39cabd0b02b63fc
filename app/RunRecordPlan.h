#pragma once
#include "history/TestRecord.h"

#include <optional>
#include <string>

// Which Test record the window's next run is filed under. A record the operator gives applies to
// the next run only, unless it is kept for the runs that follow; a run without one stays in its
// journal. Once a run has taken its record, that record is the archiver's (it stores and retries
// the run under it), so that a record given or used up afterwards never re-files that run.
class RunRecordPlan {
public:
    // The operator gave `record`; `keep`: for the runs after the next one too.
    void Give(const TestRecord& record, bool keep);
    // The record the next run takes; its asset ID is empty when there is none.
    const TestRecord& Next() const { return m_next; }
    bool HasRecord() const { return !m_next.asset.id.empty(); }
    bool Kept() const { return m_kept; }

    // A run on the instrument `identity` begins: the record it is filed under (no asset ID when
    // none was given). A record not kept is used up by it.
    TestRecord TakeForRun(const std::string& identity);
    // A procedure for `assetId` begins on the instrument `identity`: the record given for that
    // asset, used up unless kept; nothing when the record is for another asset, or none.
    std::optional<TestRecord> TakeForProcedure(const std::string& assetId,
                                               const std::string& identity);

private:
    TestRecord m_next;
    bool m_kept = false;
};

// `record` for a run on the instrument `identity`: a calibration date given with a record is
// that of the instrument the record names; for any other, or when it names none, the date is
// dropped and the history's date of the instrument is taken instead.
TestRecord ForInstrument(TestRecord record, const std::string& identity);
