// `run`: a measurement run from the command line, its records written the moment they are
// taken. Every way it ends after the start command stops the test on the instrument first.
#include "cli/CliSession.h"
#include "cli/Commands.h"
#include "cli/ExitCodes.h"
#include "cli/FiguresOutput.h"
#include "cli/HistoryOutput.h"
#include "cli/InstrumentSession.h"
#include "cli/JsonText.h"
#include "cli/Progress.h"
#include "cli/RecordOutput.h"
#include "engine/Format.h"
#include "engine/SendKinds.h"
#include "engine/SettingCommands.h"
#include "engine/StoredSettings.h"
#include "history/RunArchiver.h"

#include <QFile>

#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include <poll.h>
#include <unistd.h>

namespace {

constexpr int kTicksPerSecond = 10;
// Without --reconnect-for, a lost line is still watched for this long, only to stop the test
// on it when it comes back (an adapter plugged in again takes a few seconds).
constexpr std::int64_t kStopGraceSeconds = 5;

// The options' --set values, each sent on a tick of its own as an operator picks them, and
// kept in the members as the window's boxes keep them.
std::optional<int> ApplySettings(CliSession& session, const Options& options) {
    SessionState& state = session.State();
    std::deque<SettingAssignment> pending(options.settings.begin(), options.settings.end());
    session.OnEachTick([&] {
        if (pending.empty())
            return;
        SettingAssignment next = pending.front();
        pending.pop_front();
        for (const StoredSetting& setting : kStoredSettings)
            if (next.command.starts_with(setting.keyword))
                state.*setting.member = next.value;
        session.Engine().SendCommand(next.command, SendKind::Operator);
    });
    const std::optional<int> exit =
        Stopped(session, session.Await([&] { return pending.empty(); }), options.port);
    session.OnEachTick({});
    return exit;
}

// Where the records go: the file named, or standard output; named as messages name it.
struct RecordDestination {
    std::unique_ptr<QFile> file; // null when it cannot be opened
    std::string name;
    bool standardOutput = false;
};

RecordDestination OpenRecordDestination(const std::string& path) {
    RecordDestination destination;
    destination.standardOutput = path.empty() || path == "-";
    destination.name = destination.standardOutput ? "standard output" : path;
    auto file = std::make_unique<QFile>();
    const bool opened =
        destination.standardOutput
            ? file->open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered)
            : (file->setFileName(QString::fromStdString(path)),
               file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered));
    if (opened)
        destination.file = std::move(file);
    return destination;
}

// True when nobody reads the other end of a pipe or socket any more.
bool ReaderGone(int fd) {
    pollfd end{fd, 0, 0};
    return ::poll(&end, 1, 0) > 0 && (end.revents & (POLLERR | POLLHUP)) != 0;
}

// Why the records could not be written, and the exit status that says it: the reader of
// standard output went away (a closed pipe), or the file or device refused them (a full disk).
struct OutputFailure {
    std::string message;
    int exit = kExitDone;
};

OutputFailure OutputFailureOf(const RecordDestination& destination) {
    if (destination.standardOutput && ReaderGone(STDOUT_FILENO))
        return {"standard output was closed (a broken pipe)", kExitBrokenPipe};
    return {"cannot write the records to " + destination.name + ": " +
                destination.file->errorString().toStdString(),
            kExitFileRefused};
}

// With --asset, the history the run goes to; the run is taken even when it cannot be opened,
// since its journal keeps it for an import later.
std::unique_ptr<RunArchiver> OpenArchiver(CliSession& session, const Options& options,
                                          ProgressLine& progress) {
    if (options.record.asset.id.empty())
        return nullptr;
    const HistorySettings settings = HistorySettings::Load();
    SessionState& state = session.State();
    auto archiver = std::make_unique<RunArchiver>(
        *state.m_pRuns, settings, options.database.value_or(settings.DatabaseInUse()));
    if (!archiver->OpenStore())
        progress.Warn(StoreErrorText(archiver->Store().Error(), archiver->Store().ShownLocation()) +
                      "; the run goes on, kept in its journal");
    // Said the moment it happens: should the run not be stored, its journal lacks its asset.
    QObject::connect(archiver.get(), &RunArchiver::TestFileFailed, archiver.get(),
                     [&progress](const QString& path) {
                         progress.Warn("the test record cannot be written to " +
                                       path.toStdString() +
                                       "; should the run not be stored, its journal is imported "
                                       "without the asset");
                     });
    archiver->SetRecord(options.record);
    archiver->SetInstrument(state);
    RunArchiver* taking = archiver.get();
    session.SetOnEvent([taking](EngineEvent event) {
        if (event == EngineEvent::RunRecording)
            taking->RunBegan();
    });
    return archiver;
}

// Stores the finished run; the stored test, or nothing after saying why.
std::optional<StoredTest> StoreRun(RunArchiver& archiver, RunEnding ending) {
    archiver.RunEnded(ending);
    HistoryStore& store = archiver.Store();
    if (const std::optional<std::int64_t> id = archiver.LastStoredId())
        if (std::optional<StoredTest> test = store.Test(*id))
            return test;
    Fail(StoreErrorText(store.Error(), store.ShownLocation()) +
         "; the run is kept in its journal, and `kesto-cli import` or the next start stores it");
    return std::nullopt;
}

// After the line of a run was lost: waits up to `seconds` for it to come back. With `takeUp`,
// a test still going on then is taken up again (nothing returned: the run goes on). Every other
// way, once the line is back the test is stopped for good. The exit status otherwise.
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
    if (outcome == CliSession::Outcome::Interrupted && !state.m_pCom->IsOpen()) {
        Fail("the line on " + port + " is not back" + mayBeTesting);
        return SignalExit(session.Signal());
    }
    std::string why = outcome == CliSession::Outcome::Interrupted ? "the program is ending"
                                                                  : "it does not answer";
    if (outcome == CliSession::Outcome::Done && takeUp) {
        outcome = session.AwaitReadBack();
        if (outcome == CliSession::Outcome::Done)
            outcome = session.AwaitState();
        if (outcome == CliSession::Outcome::Done && state.m_strState != "Test") {
            Fail("the line on " + port +
                 " is back, but the instrument is no longer testing: the run ended while the "
                 "line was away");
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
        outcome = session.AwaitIdentity();
        why = "the run is not taken up without --reconnect-for";
    }
    // A silent line or a refused identity after the line came back: it is still the line the
    // test was started on, and the instrument on it is stopped all the same.
    const StopReport& report = session.StopForGood();
    const std::optional<int> exit = Stopped(session, outcome, port);
    Fail("the line on " + port + " is back, but " + why +
         ", so the stop command went out: " + StopText(report, port));
    return exit && *exit != kExitDone ? *exit : kExitLineLost;
}

} // namespace

int RunRunCommand(const Options& options) {
    std::optional<BackupSettings> restore;
    if (!options.restoreFile.empty() && !(restore = ReadRestoreFile(options.restoreFile)))
        return kExitFileRefused;
    const RecordDestination destination = OpenRecordDestination(options.out);
    if (!destination.file) {
        Fail("cannot write the records to " + destination.name);
        return kExitFileRefused;
    }
    // With the figures on standard output, records there would mix with them: they go only to
    // the file named, and to the journal.
    const bool recordsWritten = !(destination.standardOutput && options.json);
    RecordWriter writer(*destination.file, options.format);
    // Written before the port is opened: output that takes nothing is found with nothing sent.
    if (recordsWritten && !writer.Begin()) {
        const OutputFailure failure = OutputFailureOf(destination);
        Fail(failure.message);
        return failure.exit;
    }

    Connected connected = Connect(options);
    if (connected.exit != kExitDone)
        return connected.exit;
    CliSession& session = *connected.session;
    SessionState& state = session.State();
    if (restore)
        if (const std::optional<int> exit = Restore(session, *restore, options.port))
            return *exit;
    if (const std::optional<int> exit = ApplySettings(session, options))
        return *exit;
    // Result polls go out only while the instrument sends no data of its own, as in the window.
    if (state.m_strDataOut != "OFF") {
        Fail("the instrument sends data of its own (data-out is " + state.m_strDataOut +
             "): set it with --set data-out=OFF");
        return kExitUsage;
    }
    state.m_nInterval = options.interval;
    state.m_bIntervalEnable = 1;

    ProgressLine progress;
    std::optional<OutputFailure> outputFailure;
    std::size_t written = 0;
    const auto writeNew = [&] {
        const std::vector<Run>& runs = state.m_pRuns->Runs();
        if (runs.empty() || !recordsWritten || outputFailure)
            return;
        const Run& run = runs.back();
        for (; written < run.records.size(); ++written)
            if (!writer.Write(run.records[written], run.id)) {
                // The run ends: a script would otherwise take a run without its records as done.
                outputFailure = OutputFailureOf(destination);
                session.OutputFailed();
                return;
            }
    };
    QObject::connect(state.m_pRuns.get(), &RunRecorder::RunChanged, &session,
                     [&](int) { writeNew(); });
    QObject::connect(state.m_pRuns.get(), &RunRecorder::JournalFailed, &session,
                     [&](const QString& path) {
                         progress.Warn("the run journal cannot be written (" + path.toStdString() +
                                       "); the records still go on");
                     });

    const long long durationTicks =
        options.durationSeconds ? *options.durationSeconds * kTicksPerSecond : -1;
    session.OnEachTick([&] {
        const std::vector<Run>& runs = state.m_pRuns->Runs();
        const std::optional<RunRecord> last =
            runs.empty() || runs.back().records.empty()
                ? std::nullopt
                : std::optional<RunRecord>(runs.back().records.back());
        progress.Show(state.m_nTicks / double(kTicksPerSecond), last ? &*last : nullptr,
                      runs.empty() ? 0 : static_cast<int>(runs.back().records.size()));
        // The stop goes out on the tick after the one that reaches D: the result asked at D is
        // taken in first, instead of its reply being read as the stop state's.
        if (durationTicks >= 0 && state.m_bMeasuring && !state.m_stop.pending &&
            state.m_nTicks > durationTicks)
            session.Engine().StopForGood();
    });
    const std::unique_ptr<RunArchiver> archiver = OpenArchiver(session, options, progress);
    session.Engine().SetReconnect(true);
    session.Engine().StartRun();
    std::optional<int> exit;
    for (;;) {
        const CliSession::Outcome outcome = session.Await([&] { return !state.m_bMeasuring; });
        // Nobody is left to see the run, or its records have nowhere to go: it ends now.
        if ((outcome == CliSession::Outcome::Interrupted ||
             outcome == CliSession::Outcome::OutputFailed) &&
            (state.m_bMeasuring || state.m_stop.pending))
            session.StopForGood();
        exit = outcome == CliSession::Outcome::OutputFailed
                   ? outputFailure->exit
                   : Stopped(session, outcome, options.port);
        // A lost line is watched for: the run goes on if it can, else it is stopped once back.
        if (exit != kExitLineLost ||
            (exit = AfterLineLost(session, options.reconnectSeconds.value_or(kStopGraceSeconds),
                                  options.reconnectSeconds.has_value(), options.port, progress)))
            break;
    }
    session.OnEachTick({});
    progress.End();
    writeNew();

    const StopReport& stop = state.m_stop.report;
    const bool stopUnconfirmed = state.m_stop.Unconfirmed();
    const std::vector<Run>& runs = state.m_pRuns->Runs();
    // What ended the run early, said once with what became of the test and where its records are.
    std::string ended;
    if (outputFailure)
        ended = outputFailure->message;
    else if (session.Signal())
        ended = std::string("ended by SIG") + ::sigabbrev_np(session.Signal());
    if (!ended.empty() || stopUnconfirmed) {
        std::string text = ended;
        if (state.m_stop.asked)
            text += (text.empty() ? "" : "; ") + StopText(stop, options.port);
        if (!runs.empty())
            text += "; the records taken are in the journal " + state.m_pRuns->JournalPath() +
                    ", which `kesto-cli import` stores in the history";
        Fail(text);
    }

    const RunEnding ending = exit == kExitLineLost ? RunEnding::LineLost
                             : stopUnconfirmed     ? RunEnding::StopUnconfirmed
                                                   : RunEnding::Stopped;
    const std::optional<StoredTest> stored =
        archiver && !runs.empty() ? StoreRun(*archiver, ending) : std::nullopt;
    bool figuresWritten = true;
    if (!runs.empty() && (!destination.standardOutput || options.json)) {
        const RunFigures figures = runs.back().Figures();
        std::string text;
        if (options.json) {
            JsonFields fields = FiguresFields(figures);
            if (stored)
                AddStoredTestFields(fields, *stored);
            text = fields.Text() + "\n";
        } else {
            text = FiguresText(figures) + (stored ? StoredTestText(*stored) : std::string());
        }
        figuresWritten = std::fputs(text.c_str(), stdout) >= 0;
    }
    figuresWritten = std::fflush(stdout) == 0 && figuresWritten;
    if (stopUnconfirmed)
        return kExitStopUnconfirmed;
    if (exit.value_or(kExitDone) != kExitDone)
        return *exit;
    if (archiver && !runs.empty() && !stored)
        return kExitNoHistory;
    if (!figuresWritten) {
        Fail("cannot write the run's figures to standard output");
        return ReaderGone(STDOUT_FILENO) ? kExitBrokenPipe : kExitFileRefused;
    }
    return kExitDone;
}
