// `procedure run`: a test procedure on the instrument, step by step, each step's run taken as
// `run` takes one. Every way it ends after a step's start command stops the test first.
#include "cli/Commands.h"
#include "cli/ExitCodes.h"
#include "cli/InstrumentSession.h"
#include "cli/OutputFailure.h"
#include "cli/ProcedureEnding.h"
#include "cli/ProcedureResultOutput.h"
#include "cli/PromptAnswers.h"
#include "cli/RecordOutput.h"
#include "cli/RunTaking.h"
#include "engine/Format.h"
#include "engine/ProcedureCatalog.h"
#include "engine/ProcedureFile.h"
#include "engine/ProcedureRunner.h"
#include "history/ProcedurePlan.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include <unistd.h>

namespace {

// Without --reconnect-for, as `run`: a lost line is watched for this long to stop the test.
constexpr std::int64_t kLostLineStopSeconds = 5;

// After an ending the program stopped itself, the settings found are sent back within this.
constexpr int kSettingsBackMs = 5000;

// The record the procedure is judged under: its steps' as they were stored, with the asset as
// the history now holds it (the options given changed only their fields); without a history,
// the options alone.
TestRecord JudgedRecord(const TestRecord& given, RunArchiver* archiver) {
    TestRecord judged = given;
    if (archiver && archiver->StoreOpen())
        if (std::optional<Asset> asset = archiver->Store().FindAsset(given.asset.id))
            judged.asset = std::move(*asset);
    return judged;
}

// --out DIR: each step's records as CSV, the file named by the step and its point (only the
// point's letters, digits, '-' and '_', so that no label names another place). Why not, when
// they cannot all be written.
std::optional<OutputFailure> WriteStepRecords(const QString& folder, std::size_t step,
                                              const std::string& point, const Run& run) {
    std::string name = Format("step-%zu-", step + 1);
    for (const char c : point)
        name += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? c : '_';
    QFile file(QDir(folder).filePath(QString::fromStdString(name + ".csv")));
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    RecordWriter writer(file, RecordFormat::Csv);
    written = written && writer.Begin();
    for (const RunRecord& record : run.records)
        written = written && writer.Write(record, run.id);
    if (written && file.flush())
        return std::nullopt;
    return WriteFailure("the records of step " + std::to_string(step + 1) + " to " +
                            file.fileName().toStdString(),
                        file.errorString().toStdString());
}

// Sets exit only when it returns nothing, so the caller has to give it a value first.
std::optional<Procedure> LoadProcedure(const std::string& nameOrPath, int& exit) {
    const std::optional<ProcedureEntry> entry = ProcedureCatalog().Find(nameOrPath);
    if (!entry) {
        Fail("no procedure or file named " + nameOrPath + " (procedure list names them)");
        exit = kExitNotFound;
        return std::nullopt;
    }
    auto parsed = ReadProcedureFile(entry->path);
    if (const auto* error = std::get_if<ProcedureFileError>(&parsed)) {
        Fail(ErrorText(entry->path, *error));
        exit = kExitFileRefused;
        return std::nullopt;
    }
    return std::get<Procedure>(std::move(parsed));
}

} // namespace

int RunProcedure(const Options& options, const std::string& nameOrPath) {
    int exit = kExitDone;
    std::optional<Procedure> procedure = LoadProcedure(nameOrPath, exit);
    if (!procedure)
        return exit;
    const bool terminal = ::isatty(STDIN_FILENO) == 1;
    // Refused before anything is opened: nobody could answer a prompt.
    if (HasPrompts(*procedure) && options.confirmWith.empty() && !terminal) {
        Fail("the procedure " + procedure->name +
             " has prompts and standard input is no terminal: run it at a terminal, or with "
             "--confirm-with CMD");
        return kExitUsage;
    }
    if (!GiveVoltages(*procedure, options, terminal))
        return kExitUsage;
    const QString outFolder = QString::fromStdString(options.out);
    if (!options.out.empty() && !QDir().mkpath(outFolder)) {
        Fail("cannot make the folder " + options.out + " for the records");
        return kExitFileRefused;
    }

    Connected connected = Connect(options);
    if (connected.exit != kExitDone)
        return connected.exit;
    CliSession& session = *connected.session;
    SessionState& state = session.State();
    if (state.m_strDataOut != "OFF") {
        Fail("the instrument sends data of its own (data-out is " + state.m_strDataOut +
             "): set it to OFF");
        return kExitUsage;
    }

    ProgressLine progress;
    const HistorySettings settings = HistorySettings::Load();
    const std::unique_ptr<RunArchiver> archiver = OpenArchiver(session, options, progress);
    std::vector<std::optional<std::int64_t>> storedIds(procedure->steps.size());
    bool storeFailed = false;
    // The first write that failed (records, journal, standard output): it ends the procedure.
    std::optional<OutputFailure> outputFailure;
    const auto failed = [&](OutputFailure failure) {
        if (!outputFailure)
            outputFailure = std::move(failure);
        session.OutputFailed();
    };
    QObject::connect(
        state.m_pRuns.get(), &RunRecorder::JournalFailed, &session,
        [&](const QString& path, const QString& reason) {
            failed(WriteFailure("the run journal " + path.toStdString(), reason.toStdString()));
        });
    PromptAnswers answers(options.confirmWith, progress);

    std::unique_ptr<ProcedureRunner> runner;
    ProcedureRunner::Hooks hooks;
    // The key that makes the steps' measurements one test, in the history and in the journals'
    // test files alike (a procedure cut short is imported as one test).
    const std::string testKey = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    hooks.beforeRun = [&](std::size_t step) {
        progress.Note(StepTitle(*procedure, step));
        if (archiver) {
            TestRecord record = options.record;
            record.place = PlaceOfStep(testKey, *procedure, step);
            archiver->SetRecord(record);
            archiver->SetInstrument(state);
        }
    };
    std::optional<std::size_t> asked;
    hooks.changed = [&] {
        // Asked once per step, when the runner first waits for the answer.
        if (runner && runner->Asking() && asked != runner->Current()) {
            asked = runner->Current();
            answers.Ask(*procedure, *asked, *runner);
        }
    };
    runner = std::make_unique<ProcedureRunner>(*procedure, session.Engine(), state, hooks);

    session.SetOnEvent([&](EngineEvent event) {
        if (archiver && event == EngineEvent::RunRecording)
            archiver->RunBegan();
        std::optional<OutputFailure> recordsFailed;
        if (event == EngineEvent::RunEnded) {
            const std::optional<std::size_t> step = runner->Current();
            const Run& run = state.m_pRuns->Runs().back();
            if (step && !options.out.empty())
                recordsFailed =
                    WriteStepRecords(outFolder, *step, procedure->steps[*step].point, run);
            if (archiver && step) {
                const std::optional<StoredTest> stored = StoreRun(*archiver, EndingOfRun(state));
                storedIds[*step] = stored ? std::optional(stored->id) : std::nullopt;
                storeFailed = storeFailed || !stored;
            }
        }
        runner->OnEngineEvent(event);
        // The step is judged as it ran; nothing of the next goes out, not even on this tick.
        if (recordsFailed) {
            failed(std::move(*recordsFailed));
            runner->Abort();
        }
    });
    // The step the procedure is at, or was at last.
    std::optional<std::size_t> atStep;
    session.OnEachTick([&] {
        runner->Tick();
        if (runner->Current())
            atStep = runner->Current();
        // The result has nowhere to go: the procedure ends now, not at its end.
        if (ReaderGone(STDOUT_FILENO))
            failed(StandardOutputClosed());
        if (!state.m_bMeasuring)
            return;
        const Run& run = state.m_pRuns->Runs().back();
        const std::optional<RunRecord> last =
            run.records.empty() ? std::nullopt : std::optional<RunRecord>(run.records.back());
        progress.Show(state.m_nTicks / 10.0, last ? &*last : nullptr,
                      static_cast<int>(run.records.size()));
    });
    session.Engine().SetReconnect(true);
    runner->Begin();
    const CliSession::Outcome outcome = session.Await([&] { return runner->Over(); });
    if (outcome != CliSession::Outcome::Done) {
        // The program ends, or the line went: the step under way is stopped first.
        runner->Abort();
        if (state.m_bMeasuring || state.m_stop.pending)
            session.StopForGood();
    }
    // Whatever the ending, no answer is waited for any more, nor is the command asking left.
    answers.End();
    std::optional<int> ended = outcome == CliSession::Outcome::OutputFailed
                                   ? outputFailure->exit
                                   : Stopped(session, outcome, options.port);
    if (ended == kExitLineLost)
        ended = AfterLineLost(session, kLostLineStopSeconds, false, options.port, progress);
    // The program ended it (or the line): once stopped, what the procedure changed goes back.
    if (outcome != CliSession::Outcome::Done) {
        runner->SendBackFound();
        session.AwaitRegardless([&] { return runner->Over(); }, kSettingsBackMs);
    }
    session.OnEachTick({});
    progress.End();
    // What happened to the run, said for every ending but the procedure's own.
    const std::string so = ", so the procedure ended";
    std::string cause;
    if (outputFailure)
        cause = outputFailure->message + so;
    else if (session.Signal())
        cause = std::string("ended by SIG") + ::sigabbrev_np(session.Signal());
    else if (outcome == CliSession::Outcome::Dropped)
        cause = "the line on " + options.port + " was lost" + so;
    else if (runner->End() == ProcedureEnd::InstrumentSilent)
        cause = "the instrument on " + options.port + " stopped answering" + so;
    if (!cause.empty())
        Fail(EndingText(cause, *procedure, *runner, atStep, state, options.port));
    if (runner->SettingsSent())
        Fail(SettingsBackText(*runner, state, options.port));

    const std::vector<MeasuredStep> measured =
        MeasuredStepsOf(*procedure, runner->Outcomes(), state.m_pRuns->Runs());
    ProcedureReport report{*procedure,
                           runner->End(),
                           runner->Outcomes(),
                           ResultOf(measured, JudgedRecord(options.record, archiver.get()),
                                    settings.otherReferenceC,
                                    {settings.stepVoltageDrop, settings.phaseRatio}),
                           storedIds,
                           settings.stepVoltageDrop,
                           settings.phaseRatio};
    const std::string text =
        options.json ? ProcedureReportJson(report) : ProcedureReportText(report);
    const bool written = std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;

    if (state.m_stop.Unconfirmed()) {
        // The ending's words above already say it.
        if (cause.empty())
            Fail(StopText(state.m_stop.report, options.port));
        return kExitStopUnconfirmed;
    }
    if (ended.value_or(kExitDone) != kExitDone)
        return *ended;
    if (runner->End() == ProcedureEnd::NotStopped)
        if (const std::optional<int> refused = StartRefused(state, options.port))
            return *refused;
    if (storeFailed)
        return kExitNoHistory;
    if (!written) {
        Fail("cannot write the procedure's result to standard output");
        return kExitFileRefused;
    }
    if (answers.Refused())
        return kExitAborted;
    return CallsForAttention(report) ? kExitFlagged : kExitDone;
}
