// `run`: a measurement run from the command line, its records written the moment they are
// taken. Every way it ends after the start command stops the test on the instrument first.
#include "cli/CliSession.h"
#include "cli/Commands.h"
#include "cli/ExitCodes.h"
#include "cli/FiguresOutput.h"
#include "cli/HistoryOutput.h"
#include "cli/InstrumentSession.h"
#include "cli/JsonText.h"
#include "cli/OutputFailure.h"
#include "cli/Progress.h"
#include "cli/RecordOutput.h"
#include "cli/RunTaking.h"
#include "engine/Format.h"
#include "engine/SendKinds.h"
#include "engine/SettingCommands.h"
#include "history/RunArchiver.h"

#include <QFile>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include <unistd.h>

namespace {

constexpr int kTicksPerSecond = 10;
// Without --reconnect-for, a lost line is still watched for this long, only to stop the test
// on it when it comes back (an adapter plugged in again takes a few seconds).
constexpr std::int64_t kStopGraceSeconds = 5;

// The options' --set values, each sent on a tick of its own as an operator picks them, and
// kept in the members as the window's boxes keep them.
std::optional<int> ApplySettings(CliSession& session, const Options& options) {
    for (const SettingAssignment& setting : options.settings)
        session.Engine().QueueSetting(setting.command, setting.value);
    return Stopped(session, session.Await([&] { return !session.Engine().SettingsQueued(); }),
                   options.port);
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

OutputFailure OutputFailureOf(const RecordDestination& destination) {
    if (destination.standardOutput && ReaderGone(STDOUT_FILENO))
        return StandardOutputClosed();
    return WriteFailure("the records to " + destination.name,
                        destination.file->errorString().toStdString());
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
    // Settings change the test under way as much as a start would: none goes to an instrument
    // that is testing.
    if (restore || !options.settings.empty())
        if (const std::optional<int> exit = RefusedUnlessStopped(session, options.port))
            return *exit;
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
                     [&](const QString& path, const QString& reason) {
                         progress.Warn("the run journal cannot be written (" + path.toStdString() +
                                       ": " + reason.toStdString() + "); the records still go on");
                     });

    const std::unique_ptr<RunArchiver> archiver = OpenArchiver(session, options, progress);
    if (archiver)
        session.SetOnEvent([&archiver](EngineEvent event) {
            if (event == EngineEvent::RunRecording)
                archiver->RunBegan();
        });
    session.Engine().SetReconnect(true);
    // The state is read before the start command goes: a test under way (started at the front
    // panel, or by a program gone since) is never taken for this run.
    session.Engine().StartRun();
    const CliSession::Outcome checked = session.Await([&] { return !state.m_start.pending; });
    // Once the run began, a signal that came with it is the loop's to handle: it stops the run.
    if (!state.m_bMeasuring) {
        if (const std::optional<int> exit = Stopped(session, checked, options.port))
            return *exit;
        if (const std::optional<int> refused = StartRefused(state, options.port))
            return *refused;
    }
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
