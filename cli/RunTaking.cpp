/*
 * Prepares the storing of a run in the history, stores it once it has ended, and settles what
 * becomes of a run whose line was lost. The archiver from OpenArchiver is made before the run
 * starts and given to StoreRun after it. Trouble with the history is reported but does not end the
 * run, whose records are in the journal. AfterLineLost waits for the line and then either lets the
 * run go on or ends it, with a stop command if the instrument can be reached and may still be
 * testing.
 */
#include "cli/RunTaking.h"

#include "cli/Commands.h"
#include "cli/ExitCodes.h"
#include "cli/InstrumentSession.h"
#include "engine/Format.h"
#include "history/StoreErrorText.h"

// Null when no asset is given: the run is then not archived, and callers must check for it. The
// archiver's signal handler holds `progress` by reference, so the progress line must outlive the
// archiver.
std::unique_ptr<RunArchiver> OpenArchiver(CliSession& session, const Options& options,
                                          ProgressLine& progress) {
    if (options.record.asset.id.empty())
        return nullptr;
    const HistorySettings settings = HistorySettings::Load();
    SessionState& state = session.State();
    // A database named in the options goes before the one in the settings.
    auto archiver = std::make_unique<RunArchiver>(
        *state.m_pRuns, settings, options.database.value_or(settings.DatabaseInUse()));
    // The archiver is returned even when its store does not open; StoreRun then reports at the end
    // if the run was not stored.
    if (!archiver->OpenStore())
        progress.Warn(StoreErrorText(archiver->Store().Error(), archiver->Store().ShownLocation()) +
                      "; the run goes on, kept in its journal");
    // Said the moment it happens: should the run not be stored, its journal lacks its asset.
    QObject::connect(archiver.get(), &RunArchiver::TestFileFailed, archiver.get(),
                     [&progress](const QString& path, const QString& reason) {
                         progress.Warn("the test record cannot be written to " +
                                       path.toStdString() + " (" + reason.toStdString() + ")" +
                                       "; should the run not be stored, its journal is imported "
                                       "without the asset");
                     });
    // Set after the handler above is connected, so that a failure from here on is reported.
    archiver->SetRecord(options.record);
    archiver->SetInstrument(state);
    return archiver;
}

// Stores the finished run; the stored test, or nothing after saying why.
std::optional<StoredTest> StoreRun(RunArchiver& archiver, RunEnding ending) {
    // This comes first: the id and the store's error read below are its results.
    archiver.RunEnded(ending);
    HistoryStore& store = archiver.Store();
    // The test is read back by its id, so the caller gets what the history holds. A missing id and
    // a failed read both end in the message below.
    if (const std::optional<std::int64_t> id = archiver.LastStoredId())
        if (std::optional<StoredTest> test = store.Test(*id))
            return test;
    Fail(StoreErrorText(store.Error(), store.ShownLocation()) +
         "; the run is kept in its journal, and `kesto-cli import` or the next start stores it");
    return std::nullopt;
}

// A lost line goes first: when the stop is unconfirmed as well, the ending is still LineLost.
RunEnding EndingOfRun(const SessionState& state) {
    return state.m_bLineLost            ? RunEnding::LineLost
           : state.m_stop.Unconfirmed() ? RunEnding::StopUnconfirmed
                                        : RunEnding::Stopped;
}

// Nothing returned means the run goes on and the caller waits for its end again; an exit code
// means it is over. Without `takeUp` the line is watched only to stop the test, so an exit code
// always comes back.
std::optional<int> AfterLineLost(CliSession& session, std::int64_t seconds, bool takeUp,
                                 const std::string& port, ProgressLine& progress) {
    SessionState& state = session.State();
    const std::string mayBeTesting = ": the instrument may still be testing; stop it there, or "
                                     "with `kesto-cli stop --port " +
                                     port + "` once the line is back";
    if (!session.WatchingForLine()) {
        Fail(port +
             " cannot be watched for (a pseudo-terminal is opened again only through a "
             "link to it)" +
             mayBeTesting);
        return kExitLineLost;
    }
    progress.Warn(Format("waiting up to %llds for the line on %s to come back%s",
                         static_cast<long long>(seconds), port.c_str(),
                         takeUp ? "" : ", to stop the test"));
    CliSession::Outcome outcome = session.AwaitLineBack(static_cast<int>(seconds * 1000));
    if (outcome == CliSession::Outcome::TimedOut) {
        Fail("the line on " + port + " did not come back" + mayBeTesting);
        return kExitLineLost;
    }
    // A signal ends the wait here only while the port is closed. Once it is open the instrument
    // can be reached, so the code goes on to the stop below.
    if (outcome == CliSession::Outcome::Interrupted && !state.m_pCom->IsOpen()) {
        Fail("the line on " + port + " is not back" + mayBeTesting);
        return SignalExit(session.Signal());
    }
    // This wording stands when the wait did not end in Done; the branches below replace it
    // otherwise.
    std::string why = outcome == CliSession::Outcome::Interrupted ? "the program is ending"
                                                                  : "it does not answer";
    if (outcome == CliSession::Outcome::Done && takeUp) {
        // The state is asked anew, since m_strState may date from before the line was lost. Each
        // step runs only if the one before was Done, so `outcome` keeps the first failure.
        outcome = session.AwaitReadBack();
        if (outcome == CliSession::Outcome::Done)
            outcome = session.AwaitState();
        if (outcome == CliSession::Outcome::Done && state.m_strState != "Test") {
            Fail("the line on " + port +
                 " is back, but the instrument is no longer testing: the run ended while the "
                 "line was away");
            // No stop goes out, as nothing is being tested. The code is still that of a lost line,
            // because the records miss the end of the run.
            return kExitLineLost;
        }
        if (outcome == CliSession::Outcome::Done && session.Engine().ResumeRun()) {
            progress.Warn("the line on " + port +
                          " is back and the instrument still testing: the run goes on");
            return std::nullopt;
        }
        why = outcome == CliSession::Outcome::TimedOut
                  ? "the instrument does not say in time whether it is testing"
                  : "the run cannot be taken up";
    } else if (outcome == CliSession::Outcome::Done) {
        // The outcome has a say only in the exit code worked out below.
        outcome = session.AwaitIdentity();
        why = "the run is not taken up without --reconnect-for";
    }
    // A silent line or a refused identity after the line came back: it is still the line the
    // test was started on, and the instrument on it is stopped all the same.
    const StopReport& report = session.StopForGood();
    const std::optional<int> exit = Stopped(session, outcome, port);
    Fail("the line on " + port + " is back, but " + why +
         ", so the stop command went out: " + StopText(report, port));
    // A code of its own from Stopped, such as a signal's, is passed on. Nothing or kExitDone
    // becomes kExitLineLost, so the caller neither waits on a stopped run nor reports it as
    // complete.
    return exit && *exit != kExitDone ? *exit : kExitLineLost;
}
