#pragma once
#include <string_view>

// What an answer line typed at a step's prompt means. Only an explicit word starts a step,
// since the operator's hands are on the leads: an empty line (an Enter pressed to wake the
// screen) asks again, as does anything not understood.
enum class TypedAnswer { GoOn, Abort, AskAgain };

// "y", "yes" or the step's point label go on; "q", "n", "no" and "abort" abort; any case, the
// spaces around left out. An abort word wins over a label spelled the same.
TypedAnswer ReadTypedAnswer(std::string_view line, std::string_view point);
