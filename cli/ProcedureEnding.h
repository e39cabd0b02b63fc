#pragma once
#include "engine/Procedure.h"
#include "engine/ProcedureRunner.h"

#include <cstddef>
#include <optional>
#include <string>

struct SessionState;

// What is said on standard error of how a procedure ended, for each ending alike.

// What became of the run at the step the procedure ended at (`step`, the last it was at),
// after what ended it (`cause`: "ended by SIGINT", "standard output was closed (a broken pipe),
// so the procedure ended"): "ended by SIGINT during step 1 of 2, U-E at 250 V: the instrument
// on P reports the stop state".
std::string EndingText(const std::string& cause, const Procedure& procedure,
                       const ProcedureRunner& runner, std::optional<std::size_t> step,
                       const SessionState& state, const std::string& port);

// Whether the voltage and measure time found before the first step are back on the
// instrument: "the voltage and measure time were set back to 500 V, 600 s", or "... could not be
// set back ...: set them at the instrument".
std::string SettingsBackText(const ProcedureRunner& runner, const SessionState& state,
                             const std::string& port);
