/*
 * Refuses if any one of the session's run, start, stop or line conditions holds.
 */
#include "engine/SuspensionRule.h"

#include "engine/SessionState.h"

bool SuspensionRefused(const SessionState& state) {
    // A lost line counts only when the run ended with the connection.
    const bool runCutOff = state.m_bLineLost && state.m_runEnd == RunEnd::ConnectionEnded;
    return state.m_bMeasuring || state.m_start.pending || state.m_stop.pending ||
           state.m_stop.Unconfirmed() || runCutOff;
}
