/*
 * Opens a session on the instrument's port, waits for what the instrument answers, and turns the
 * way each wait ended into an exit status. Connect comes first, since the other steps work on the
 * session it returns. The steps share one convention: an empty optional means go on, a value is
 * the status to end with, and the reason is usually on standard error by then. Stopped makes that
 * translation after the waits. StartRefused does the same for the verdict of a start, and
 * RefusedUnlessStopped joins both so that settings are not sent to an instrument that is not read
 * as stopped.
 */
#include "cli/InstrumentSession.h"

#include "cli/Commands.h"
#include "cli/ExitCodes.h"
#include "engine/SuspensionRule.h"

#include <cstdio>

#include <unistd.h>

// SIGINT is 2 and gives 130; SIGTERM is 15 and gives 143, the statuses a shell reports for
// programs ended by these signals.
int SignalExit(int signal) {
    return 128 + signal;
}

namespace {

// What a dropped connection means for the exit status, said once on standard error.
int DropExit(const CliSession& session, const std::string& port) {
    // The reason is dereferenced unchecked, so this may be called only when the session has a drop
    // to report; Stopped calls it for the outcome Dropped alone.
    switch (*session.Dropped()) {
    case Drop::Silent:
        Fail("no answer on " + port + ": check the rate, the cable (a crossed one) and the port");
        return kExitNoInstrument;
    case Drop::RefusedIdentity:
        Fail("the instrument on " + port + " is not a TELKOR tester");
        return kExitNoInstrument;
    case Drop::LineLost:
        Fail("the line on " + port + " was lost");
        return kExitLineLost;
    // A closed connection gets no words and leaves the switch for kExitDone, unlike the three
    // drops above.
    case Drop::Closed:
        break;
    }
    return kExitDone;
}

// Ctrl+Z while the instrument may be testing: refused, and the operator told how to stop it.
bool RefusedSuspension(const SessionState& state, const std::string& port) {
    // True means the suspension is refused. Nothing is printed when it is allowed, so the message
    // appears only for a key press that had no effect.
    if (!SuspensionRefused(state))
        return false;
    // Below the progress line, not into it.
    if (::isatty(STDERR_FILENO) == 1)
        std::fputc('\n', stderr);
    Fail("not suspended: the instrument on " + port +
         " may be testing, and a suspended program could not stop it; Ctrl+C stops the test "
         "and ends the program (or `kill -TERM " +
         std::to_string(::getpid()) + "`)");
    return true;
}

} // namespace

// Interrupted and OutputFailed return their status without a message; a drop is put into words by
// DropExit.
std::optional<int> Stopped(CliSession& session, CliSession::Outcome outcome,
                           const std::string& port) {
    switch (outcome) {
    case CliSession::Outcome::Dropped:
        return DropExit(session, port);
    case CliSession::Outcome::Interrupted:
        return SignalExit(session.Signal());
    case CliSession::Outcome::OutputFailed:
        return kExitFileRefused;
    case CliSession::Outcome::Done:
    case CliSession::Outcome::TimedOut:
        break;
    }
    return std::nullopt;
}

Connected Connect(const Options& options, bool readBack) {
    Connected connected;
    connected.session = std::make_unique<CliSession>(options.port, std::to_string(options.rate));
    CliSession& session = *connected.session;
    // The handlers are in place before Open, so a signal during the opening or the first wait
    // already reaches the session. Both lambdas refer to the session on the heap, so the reference
    // stays valid when Connected is moved. In Connected, `ending` is declared after `session` and
    // is therefore destroyed first, before the object it refers to. The port is copied because the
    // lambda may outlive the options.
    connected.ending = std::make_unique<EndOnSignals>(
        [&session](int signal) { session.Interrupt(signal); },
        [&session, port = options.port] { return RefusedSuspension(session.State(), port); });
    if (!session.Open()) {
        Fail("the port " + options.port + " is missing or held by another program");
        connected.exit = kExitPort;
        return connected;
    }
    const CliSession::Outcome outcome =
        readBack ? session.AwaitReadBack() : session.AwaitIdentity();
    // Done and TimedOut leave `exit` at its initial 0, so the caller goes on with the session.
    if (const std::optional<int> exit = Stopped(session, outcome, options.port))
        connected.exit = *exit;
    return connected;
}

std::optional<int> Restore(CliSession& session, const BackupSettings& settings,
                           const std::string& port) {
    session.Engine().StartRestore(settings);
    return Stopped(session, session.Await([&] { return session.RestoreOver(); }), port);
}

std::optional<BackupSettings> ReadRestoreFile(const std::string& path) {
    std::optional<BackupSettings> settings = ReadBackupFile(path);
    if (!settings)
        Fail("cannot restore from " + path + ": it cannot be read or is no backup file");
    return settings;
}

// Asks for the state first, then waits until the check is no longer pending. `state` is a
// reference because the predicate has to see the session's changes through it.
std::optional<int> RefusedUnlessStopped(CliSession& session, const std::string& port) {
    session.Engine().CheckStopped();
    const SessionState& state = session.State();
    const CliSession::Outcome outcome = session.Await([&] { return !state.m_start.pending; });
    // The wait's outcome comes first: StartRefused says nothing for a check that a drop or a
    // signal ended.
    if (const std::optional<int> exit = Stopped(session, outcome, port))
        return exit;
    if (const std::optional<int> refused = StartRefused(state, port))
        return refused;
    // The line went, or the check was given up: nothing to send the settings to.
    if (state.m_start.verdict != StartVerdict::Stopped) {
        // An empty verdict also compares unequal to Stopped, so a wait that ran out without any
        // verdict is refused here too.
        Fail("the instrument on " + port + " was not read in the stop state; nothing was sent");
        return kExitNoInstrument;
    }
    return std::nullopt;
}

std::string StopText(const StopReport& report, const std::string& port) {
    switch (report.state) {
    case StopState::Stopped:
        return "the instrument on " + port + " reports the stop state";
    case StopState::Discharging:
        return "the instrument on " + port + " took the stop command and is discharging";
    case StopState::Unknown:
        break;
    }
    std::string why;
    // The tests follow the command's way out: sent at all, written, drained from the queue,
    // answered. The first one that failed is the reason given.
    if (report.attempts == 0)
        why = "the line is closed";
    else if (!report.written)
        why = "the line took not all of it";
    else if (!report.drained)
        why = "it did not leave the port's queue";
    else
        why = "no state reply said the instrument stopped, after " +
              std::to_string(report.attempts) + (report.attempts == 1 ? " try" : " tries");
    return "the stop command to " + port + " was not confirmed (" + why +
           "): the instrument may still be testing; stop it at the instrument or with "
           "`kesto-cli stop --port " +
           port + "`";
}

std::optional<int> StartRefused(const SessionState& state, const std::string& port) {
    const std::optional<StartVerdict> verdict = state.m_start.verdict;
    // No verdict yet counts as no refusal; a caller that needs a confirmed stop has to check for
    // it, as RefusedUnlessStopped does.
    if (!verdict)
        return std::nullopt;
    const std::string nothing = "; no start command was sent";
    const std::string stopIt = "; stop it with `kesto-cli stop --port " + port + "`";
    // A state that was reported but does not allow a start gives kExitNotStopped, an unreadable
    // reply included, because the instrument may be testing. Silence gives kExitNoInstrument.
    switch (*verdict) {
    case StartVerdict::Testing:
        Fail("the instrument on " + port + " is testing" + stopIt + nothing);
        return kExitNotStopped;
    case StartVerdict::Discharging:
        Fail("the instrument on " + port +
             " is discharging after a test: start again once it is stopped" + nothing);
        return kExitNotStopped;
    case StartVerdict::InError:
        Fail("the instrument on " + port + " reports an error" + nothing);
        return kExitNotStopped;
    case StartVerdict::Unreadable:
        Fail("the instrument on " + port +
             " gave a state reply that cannot be read, so it may be testing" + stopIt + nothing);
        return kExitNotStopped;
    case StartVerdict::NoReply:
        Fail("the instrument on " + port + " did not say whether it is testing" + nothing);
        return kExitNoInstrument;
    case StartVerdict::Stopped:
    case StartVerdict::ConnectionEnded:
    case StartVerdict::Cancelled:
        break;
    }
    return std::nullopt;
}
