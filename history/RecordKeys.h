#pragma once
#include "history/Acceptance.h"
#include "history/TestRecord.h"
#include "history/TestRun.h"

#include <optional>
#include <string_view>

// The words that name the record's choices wherever they are written down: on the command line,
// in the store, in a journal's test file and in JSON. They never change once released.
//   kind     rotating-machine, cable, transformer, other
//   class    A, B, F, H
//   winding  pre-1970, form-wound, random-wound
//   purpose  commissioning, routine, after-repair, troubleshooting
//   ending   stopped, line-lost, interrupted
//   verdict  pass, fail, not-assessed

std::string_view KeyOf(AssetKind kind);
std::string_view KeyOf(InsulationClass insulationClass);
std::string_view KeyOf(WindingType winding);
std::string_view KeyOf(TestPurpose purpose);
std::string_view KeyOf(RunEnding ending);
std::string_view KeyOf(Verdict verdict);

std::optional<AssetKind> AssetKindFromKey(std::string_view key);
std::optional<InsulationClass> InsulationClassFromKey(std::string_view key);
std::optional<WindingType> WindingTypeFromKey(std::string_view key);
std::optional<TestPurpose> TestPurposeFromKey(std::string_view key);
std::optional<RunEnding> RunEndingFromKey(std::string_view key);
std::optional<Verdict> VerdictFromKey(std::string_view key);

// All keys of one choice, in order, for help texts and lists; separated by ", ".
std::string_view AssetKindKeys();
std::string_view InsulationClassKeys();
std::string_view WindingTypeKeys();
std::string_view TestPurposeKeys();
