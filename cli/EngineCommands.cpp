// The commands that talk to the instrument, each on a session of the engine (CliSession).
#include "cli/CliSession.h"
#include "cli/Commands.h"
#include "cli/ExitCodes.h"
#include "cli/FiguresOutput.h"
#include "cli/HistoryOutput.h"
#include "cli/JsonText.h"
#include "cli/Progress.h"
#include "cli/RecordOutput.h"
#include "engine/BackupFile.h"
#include "engine/EndOnSignals.h"
#include "engine/Format.h"
#include "engine/SafeFileWriter.h"
#include "engine/SendKinds.h"
#include "engine/SettingCommands.h"
#include "engine/StoredSettings.h"
#include "history/RunArchiver.h"

#include <QFile>

#include <csignal>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

// How long a run is given to report its stop state once the stop command went out, when the
// program is ending on a signal.
constexpr int kStopOnSignalMs = 2000;
// How long the instrument is given to say whether it is testing once its line is back.
constexpr int kStateReplyMs = 2000;
constexpr int kTicksPerSecond = 10;

void Fail(const std::string& message) {
    std::fprintf(stderr, "kesto-cli: %s\n", message.c_str());
}

int SignalExit(int signal) {
    return signal == SIGINT ? kExitInterrupted : signal == SIGTERM ? kExitTerminated : 128 + signal;
}

// What a dropped connection means for the exit status, said once on standard error.
int DropExit(const CliSession& session, const std::string& port) {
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
    case Drop::Closed:
        break;
    }
    return kExitDone;
}

// The outcome of a wait as an exit status; Done and TimedOut go on.
std::optional<int> Stopped(CliSession& session, CliSession::Outcome outcome,
                           const std::string& port) {
    if (outcome == CliSession::Outcome::Dropped)
        return DropExit(session, port);
    if (outcome == CliSession::Outcome::Interrupted)
        return SignalExit(session.Signal());
    return std::nullopt;
}

// A session opened on the options' port and read back, or the exit status that says why not.
struct Connected {
    std::unique_ptr<CliSession> session;
    std::unique_ptr<EndOnSignals> ending;
    int exit = kExitDone;
};

Connected Connect(const Options& options) {
    Connected connected;
    connected.session = std::make_unique<CliSession>(options.port, std::to_string(options.rate));
    CliSession& session = *connected.session;
    connected.ending =
        std::make_unique<EndOnSignals>([&session](int signal) { session.Interrupt(signal); });
    if (!session.Open()) {
        Fail("the port " + options.port + " is missing or held by another program");
        connected.exit = kExitPort;
        return connected;
    }
    if (const std::optional<int> exit = Stopped(session, session.AwaitReadBack(), options.port))
        connected.exit = *exit;
    return connected;
}

// The read-back settings by their command-line keys, in the backup file's order, the Header last.
std::vector<std::pair<std::string, std::string>> ReadBackValues(const SessionState& state) {
    std::vector<std::pair<std::string, std::string>> values;
    values.reserve(kStoredSettings.size() + 1);
    for (const StoredSetting& setting : kStoredSettings)
        values.emplace_back(KeyForKeyword(setting.keyword), state.*setting.member);
    values.emplace_back(kHeaderSetting.key, state.m_bHeader ? "ON" : "OFF");
    return values;
}

} // namespace

int RunIdentifyCommand(const Options& options) {
    Connected connected = Connect(options);
    if (connected.exit != kExitDone)
        return connected.exit;
    const SessionState& state = connected.session->State();
    std::vector<std::pair<std::string, std::string>> values = ReadBackValues(state);
    values.insert(values.begin(), {"identity", state.m_strInformation});
    if (options.json) {
        JsonFields object;
        for (const auto& [key, value] : values)
            object.Add(key, JsonString(value));
        std::printf("%s\n", object.Text().c_str());
    } else {
        for (const auto& [key, value] : values)
            std::printf("%s=%s\n", key.c_str(), value.c_str());
    }
    return kExitDone;
}

int RunBackupCommand(const Options& options) {
    Connected connected = Connect(options);
    if (connected.exit != kExitDone)
        return connected.exit;
    if (!ReplaceFileContents(options.file,
                             BackupFileBytes(connected.session->Engine().CurrentSettings()))) {
        Fail("cannot write the backup file " + options.file);
        return kExitFileRefused;
    }
    return kExitDone;
}

namespace {

// Sends a backup file's settings back as the window's restore chain does, and waits for its end.
std::optional<int> Restore(CliSession& session, const BackupSettings& settings,
                           const std::string& port) {
    session.Engine().StartRestore(settings);
    return Stopped(session, session.Await([&] { return session.RestoreOver(); }), port);
}

// The backup file a restore sends, read before anything is opened, or the refusal.
std::optional<BackupSettings> ReadRestoreFile(const std::string& path) {
    std::optional<BackupSettings> settings = ReadBackupFile(path);
    if (!settings)
        Fail("cannot restore from " + path + ": it cannot be read or is no backup file");
    return settings;
}

} // namespace

int RunRestoreCommand(const Options& options) {
    const std::optional<BackupSettings> settings = ReadRestoreFile(options.file);
    if (!settings)
        return kExitFileRefused;
    Connected connected = Connect(options);
    if (connected.exit != kExitDone)
        return connected.exit;
    return Restore(*connected.session, *settings, options.port).value_or(kExitDone);
}

namespace {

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

// Where the records go: the file named, or standard output.
std::unique_ptr<QFile> OpenRecordFile(const std::string& path) {
    auto file = std::make_unique<QFile>();
    const bool opened =
        path.empty() || path == "-"
            ? file->open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered)
            : (file->setFileName(QString::fromStdString(path)),
               file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered));
    return opened ? std::move(file) : nullptr;
}

// Never leaves the instrument testing because the program ends: sends the stop command and gives
// the instrument a while to report that it has stopped.
void StopForSignal(CliSession& session, const std::function<bool()>& stopped) {
    session.Engine().StopRun();
    const int signal = session.Signal();
    session.Interrupt(0);
    session.Await(stopped, kStopOnSignalMs);
    session.Interrupt(signal);
}

// After the line of a run was lost: waits up to `seconds` for it to come back, checks the
// instrument's identity and asks whether it is still testing. Nothing when the run goes on;
// otherwise the exit status.
std::optional<int> TakeUpRun(CliSession& session, std::int64_t seconds, const std::string& port,
                             ProgressLine& progress) {
    SessionState& state = session.State();
    if (!session.WatchingForLine()) {
        progress.Warn(port + " cannot be watched for: a pseudo-terminal is reopened only "
                             "through a link to it");
        return kExitLineLost;
    }
    progress.Warn(Format("waiting up to %llds for the line on %s to come back",
                         static_cast<long long>(seconds), port.c_str()));
    CliSession::Outcome outcome = session.AwaitLineBack(static_cast<int>(seconds * 1000));
    if (outcome == CliSession::Outcome::TimedOut) {
        Fail("the line on " + port + " did not come back");
        return kExitLineLost;
    }
    if (outcome == CliSession::Outcome::Done) {
        outcome = session.AwaitReadBack();
        if (outcome == CliSession::Outcome::Done) {
            state.m_strState.clear();
            session.Engine().AskState();
            outcome = session.Await([&] { return !state.m_strState.empty(); }, kStateReplyMs);
        }
    }
    if (outcome == CliSession::Outcome::Interrupted && state.m_pCom->IsOpen()) {
        // The instrument may still be testing: it is stopped all the same.
        state.m_strState.clear();
        StopForSignal(session, [&] { return state.m_strState == "Stop"; });
    }
    if (const std::optional<int> exit = Stopped(session, outcome, port))
        return exit;
    if (state.m_strState.empty()) {
        Fail("the line on " + port +
             " is back, but the instrument does not say whether it is "
             "testing: the run ends");
        return kExitLineLost;
    }
    if (state.m_strState != "Test" || !session.Engine().ResumeRun()) {
        Fail("the line on " + port +
             " is back, but the instrument is no longer testing: the run "
             "ended while the line was away");
        return kExitLineLost;
    }
    progress.Warn("the line on " + port +
                  " is back and the instrument still testing: the run "
                  "goes on");
    return std::nullopt;
}

} // namespace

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

int RunRunCommand(const Options& options) {
    std::optional<BackupSettings> restore;
    if (!options.restoreFile.empty() && !(restore = ReadRestoreFile(options.restoreFile)))
        return kExitFileRefused;
    const std::unique_ptr<QFile> out = OpenRecordFile(options.out);
    if (!out) {
        Fail("cannot write the records to " + options.out);
        return kExitFileRefused;
    }
    // With the figures on standard output, records there would mix with them: they go only to
    // the file named, and to the journal.
    const bool recordsToStdout = options.out.empty() || options.out == "-";
    RecordWriter writer(*out, options.format);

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

    if (!(recordsToStdout && options.json) && !writer.Begin())
        Fail("cannot write the records");
    ProgressLine progress;
    std::size_t written = 0;
    const auto writeNew = [&] {
        const std::vector<Run>& runs = state.m_pRuns->Runs();
        if (runs.empty())
            return;
        const Run& run = runs.back();
        for (; written < run.records.size(); ++written)
            if (!(recordsToStdout && options.json) && !writer.Write(run.records[written], run.id))
                progress.Warn("cannot write a record to " + options.out);
    };
    QObject::connect(state.m_pRuns.get(), &RunRecorder::RunChanged, &session,
                     [&](int) { writeNew(); });
    QObject::connect(state.m_pRuns.get(), &RunRecorder::JournalFailed, &session,
                     [&](const QString& path) {
                         progress.Warn("the run journal cannot be written (" + path.toStdString() +
                                       "); the records still go on");
                     });

    bool stopSent = false;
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
        if (!stopSent && durationTicks >= 0 && state.m_bMeasuring &&
            state.m_nTicks > durationTicks) {
            session.Engine().StopRun();
            stopSent = true;
        }
    });
    const std::unique_ptr<RunArchiver> archiver = OpenArchiver(session, options, progress);
    session.Engine().SetReconnect(options.reconnectSeconds.has_value());
    session.Engine().StartRun();
    std::optional<int> exit;
    for (;;) {
        const CliSession::Outcome outcome = session.Await([&] { return !state.m_bMeasuring; });
        if (outcome == CliSession::Outcome::Interrupted && state.m_bMeasuring)
            StopForSignal(session, [&] { return !state.m_bMeasuring; });
        exit = Stopped(session, outcome, options.port);
        // A lost line, when it may come back, is waited for: the run goes on if it can.
        if (exit != kExitLineLost || !options.reconnectSeconds ||
            (exit = TakeUpRun(session, *options.reconnectSeconds, options.port, progress)))
            break;
    }
    session.OnEachTick({});
    progress.End();
    writeNew();

    const std::vector<Run>& runs = state.m_pRuns->Runs();
    const std::optional<StoredTest> stored =
        archiver && !runs.empty()
            ? StoreRun(*archiver, exit == kExitLineLost ? RunEnding::LineLost : RunEnding::Stopped)
            : std::nullopt;
    if (!runs.empty() && (!recordsToStdout || options.json)) {
        const RunFigures figures = runs.back().Figures();
        if (options.json) {
            JsonFields fields = FiguresFields(figures);
            if (stored)
                AddStoredTestFields(fields, *stored);
            std::fputs((fields.Text() + "\n").c_str(), stdout);
        } else {
            std::fputs(FiguresText(figures).c_str(), stdout);
            if (stored)
                std::fputs(StoredTestText(*stored).c_str(), stdout);
        }
    }
    std::fflush(stdout);
    if (archiver && !runs.empty() && !stored && exit.value_or(kExitDone) == kExitDone)
        return kExitNoHistory;
    return exit.value_or(kExitDone);
}
