/*
 * Puts into words where a procedure ended and whether the settings it found are back on the
 * instrument. Both functions only read the runner and the session state, so the text is as settled
 * as those are when called.
 */
#include "cli/ProcedureEnding.h"

#include "cli/InstrumentSession.h"
#include "cli/PromptAnswers.h"
#include "engine/Format.h"
#include "engine/SessionState.h"

#include <cstdlib>

std::string EndingText(const std::string& cause, const Procedure& procedure,
                       const ProcedureRunner& runner, std::optional<std::size_t> step,
                       const SessionState& state, const std::string& port) {
    std::string text = cause;
    if (step) {
        const StepOutcome& outcome = runner.Outcomes()[*step];
        // No run index means the step was reached without a run of its own to speak of, hence
        // "before the run of".
        const bool ran = outcome.runIndex.has_value();
        text += (ran ? " during " : " before the run of ") + StepTitle(procedure, *step);
    } else {
        text += " before the first step";
    }
    if (state.m_stop.asked)
        text += ": " + StopText(state.m_stop.report, port);
    else
        text += ": no test was under way";
    return text;
}

std::string SettingsBackText(const ProcedureRunner& runner, const SessionState& state,
                             const std::string& port) {
    // The measure time is held as text; going through a number drops trailing zeros, so "600.0"
    // reads "600 s".
    const std::string found = runner.FoundVoltage() + " V, " +
                              Format("%g", std::atof(runner.FoundMeasureTime().c_str())) + " s";
    if (runner.FoundSettingsBack())
        return "the voltage and measure time were set back to " + found;
    std::string why;
    // Asked before the line, which can be open while the instrument is silent.
    if (runner.End() == ProcedureEnd::InstrumentSilent)
        why = "the instrument does not answer";
    else if (!state.m_pCom->IsOpen())
        why = "the line on " + port + " is not open";
    else
        why = "they were not sent in time";
    return "the voltage and measure time could not be set back to " + found + " (" + why +
           "): set them at the instrument";
}
