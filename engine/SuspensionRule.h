#pragma once

struct SessionState;

// Whether a suspension (Ctrl+Z) is refused as the dialogue stands: a suspended program polls
// nothing and stops nothing, so it is refused whenever the instrument may be testing for it: a
// run under way, a start or a stop pending, a stop the instrument never confirmed, or a run
// whose line went and has not been stopped since.
bool SuspensionRefused(const SessionState& state);
