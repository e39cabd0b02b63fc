#pragma once
#include "cli/CliSession.h"
#include "cli/Options.h"
#include "engine/BackupFile.h"
#include "engine/EndOnSignals.h"

#include <memory>
#include <optional>
#include <string>

// What the commands on the instrument share: a session opened and read back, and what each
// way of a wait ending means for the exit status.

// A session opened on the options' port and read back, or the exit status that says why not.
struct Connected {
    std::unique_ptr<CliSession> session;
    std::unique_ptr<EndOnSignals> ending;
    int exit = 0;
};
// `readBack`: the settings are read back after the identity; without it only the identity.
Connected Connect(const Options& options, bool readBack = true);

// The exit status of an ending signal: 128 and its number.
int SignalExit(int signal);
// The outcome of a wait as an exit status, said on standard error where it needs words;
// nothing for Done and TimedOut, which go on.
std::optional<int> Stopped(CliSession& session, CliSession::Outcome outcome,
                           const std::string& port);

// Sends a backup file's settings back as the window's restore chain does, and waits for its end.
std::optional<int> Restore(CliSession& session, const BackupSettings& settings,
                           const std::string& port);
// The backup file a restore sends, read before anything is opened, or nothing after saying why.
std::optional<BackupSettings> ReadRestoreFile(const std::string& path);

// Why a start was refused (StartVerdict other than Stopped), said on standard error, and the
// exit status that says it; nothing for a start that went, or one that a drop or a signal
// ended (the wait's outcome says those).
std::optional<int> StartRefused(const SessionState& state, const std::string& port);

// Reads the state before settings are sent for a run: the exit status after saying why when
// the instrument is not read in the stop state (or the wait ended), nothing when it is.
std::optional<int> RefusedUnlessStopped(CliSession& session, const std::string& port);

// What a stop for good achieved, in words: "the instrument on P reports the stop state".
std::string StopText(const StopReport& report, const std::string& port);
