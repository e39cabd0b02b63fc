#pragma once
#include "cli/CliSession.h"
#include "cli/Options.h"
#include "cli/Progress.h"
#include "history/RunArchiver.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// What the commands that take runs share: the history they go to, and what a lost line means.

// With --asset, the history the runs go to (nullptr without); the runs are taken even when it
// cannot be opened, since their journals keep them for an import later. The caller calls
// RunBegan() on EngineEvent::RunRecording.
std::unique_ptr<RunArchiver> OpenArchiver(CliSession& session, const Options& options,
                                          ProgressLine& progress);

// Stores the finished run; the stored test, or nothing after saying why.
std::optional<StoredTest> StoreRun(RunArchiver& archiver, RunEnding ending);

// How the run that just ended ended, for the history.
RunEnding EndingOfRun(const SessionState& state);

// After the line of a run was lost: waits up to `seconds` for it to come back. With `takeUp`,
// a test still going on then is taken up again (nothing returned: the run goes on). Every other
// way, once the line is back the test is stopped for good. The exit status otherwise.
std::optional<int> AfterLineLost(CliSession& session, std::int64_t seconds, bool takeUp,
                                 const std::string& port, ProgressLine& progress);
