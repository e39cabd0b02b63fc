// What procedure run prints at its end: how it ended and at which step, and what calls for
// attention (exit status 9).
#include "cli/ProcedureResultOutput.h"

#include <gtest/gtest.h>

namespace {

// The steps differ in their point, so the first line of a report shows which of the two was
// picked.
Procedure TwoPhases() {
    Procedure procedure{"phases", "", {}};
    procedure.steps.push_back({"U-E", 500, 60, 1, "Lead to U."});
    procedure.steps.push_back({"V-E", 500, 60, 1, "Lead to V."});
    return procedure;
}

// One way for a procedure to end, with the state each step was left in. The name becomes part of
// the test's name, so it must be unique and hold only letters, digits or underscores.
struct EndingCase {
    const char* name;
    ProcedureEnd end;
    StepState first, second;
    const char* firstLine;
    bool attention;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EndingCase; without it a failing case would be printed as raw bytes.
void PrintTo(const EndingCase& c, std::ostream* os) {
    *os << c.name;
}

class ProcedureReportEnding : public ::testing::TestWithParam<EndingCase> {};

TEST_P(ProcedureReportEnding, NamesTheStepItEndedAt) {
    const EndingCase& c = GetParam();
    const Procedure procedure = TwoPhases();
    ProcedureReport report{procedure, c.end, {{c.first, {}, {}}, {c.second, {}, {}}}, {}, {},
                           0.25,      2.0};
    // The result gets an entry for both steps in every case, even for one that was not run, in the
    // same order as the procedure's steps.
    report.result.steps.resize(2);
    report.result.steps[0].step = {"U-E", 500, std::nullopt, std::nullopt};
    report.result.steps[1].step = {"V-E", 500, std::nullopt, std::nullopt};
    const std::string text = ProcedureReportText(report);
    // Only the first line is compared, so what follows it may change without breaking these cases.
    EXPECT_EQ(text.substr(0, text.find('\n')), c.firstLine);
    EXPECT_EQ(CallsForAttention(report), c.attention);
    const std::string json = ProcedureReportJson(report);
    EXPECT_NE(json.find(std::string("\"attention\":") + (c.attention ? "true" : "false")),
              std::string::npos)
        << json;
}

// The step named is the first one that is not Done: Done and NotRun give step 2, EndedEarly and
// NotRun give step 1. The second abort and the early end have the same step states but differ in
// attention, so that must follow from how the procedure ended and not from the states.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProcedureReportEnding,
    ::testing::Values(
        EndingCase{"Completed", ProcedureEnd::Completed, StepState::Done, StepState::Done,
                   "Procedure phases: completed", false},
        EndingCase{"AbortedAtThePromptOfTheSecond", ProcedureEnd::Aborted, StepState::Done,
                   StepState::NotRun, "Procedure phases: aborted at step 2 (V-E)", false},
        EndingCase{"AbortedMidStep", ProcedureEnd::Aborted, StepState::EndedEarly,
                   StepState::NotRun, "Procedure phases: aborted at step 1 (U-E)", false},
        EndingCase{"EndedEarlyByTheInstrument", ProcedureEnd::EndedEarly, StepState::EndedEarly,
                   StepState::NotRun,
                   "Procedure phases: ended early at step 1 (U-E): the instrument stopped "
                   "before the step's time",
                   true},
        EndingCase{"Breakdown", ProcedureEnd::Breakdown, StepState::Done, StepState::EndedEarly,
                   "Procedure phases: breakdown at step 2 (V-E): a reading fell below a tenth "
                   "of the one before",
                   true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
