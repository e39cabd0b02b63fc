#pragma once
#include "history/Acceptance.h"
#include "history/TestRecord.h"
#include "history/TestRun.h"

#include <QString>
#include <optional>

// The record's choices in words, as the form, the History window and the reports show them.
QString KindText(AssetKind kind);
QString InsulationClassText(std::optional<InsulationClass> insulationClass);
QString WindingText(std::optional<WindingType> winding);
QString PurposeText(TestPurpose purpose);
QString VerdictText(Verdict verdict);
QString EndingText(RunEnding ending);
// "not given" for a choice or number left open.
QString NotGivenText();
