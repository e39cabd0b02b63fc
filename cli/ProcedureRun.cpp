// `procedure run`: a test procedure on the instrument, step by step, each step's run taken as
// `run` takes one. Every way it ends after a step's start command stops the test first.
#include "cli/Commands.h"
#include "cli/ExitCodes.h"
#include "cli/InstrumentSession.h"
#include "cli/ProcedureResultOutput.h"
#include "cli/RecordOutput.h"
#include "cli/RunTaking.h"
#include "engine/Format.h"
#include "engine/ProcedureCatalog.h"
#include "engine/ProcedureFile.h"
#include "engine/ProcedureRunner.h"
#include "history/ProcedurePlan.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QUuid>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include <unistd.h>

namespace {

// Without --reconnect-for, as `run`: a lost line is watched for this long to stop the test.
constexpr std::int64_t kLostLineStopSeconds = 5;

std::string StepTitle(const Procedure& procedure, std::size_t step) {
    const ProcedureStep& s = procedure.steps[step];
    return Format("step %zu of %zu, %s at %d V", step + 1, procedure.steps.size(), s.point.c_str(),
                  s.volts.value_or(0));
}

// Reads one answer line from the terminal; nothing at the end of input.
std::optional<std::string> TerminalLine() {
    std::string line;
    for (char c; ::read(STDIN_FILENO, &c, 1) == 1;) {
        if (c == '\n')
            return line;
        line += c;
    }
    return line.empty() ? std::nullopt : std::optional<std::string>(line);
}

// The voltages the procedure leaves open: from --voltage, else asked on the terminal. Nothing
// after saying why, with nothing sent.
bool GiveVoltages(Procedure& procedure, const Options& options, bool terminal) {
    for (ProcedureStep& step : procedure.steps) {
        if (step.volts)
            continue;
        if (const auto given = options.pointVolts.find(step.point);
            given != options.pointVolts.end()) {
            step.volts = given->second;
            continue;
        }
        if (!terminal) {
            Fail("the procedure asks the voltage of " + step.point + ": give it with --voltage " +
                 step.point + "=V");
            return false;
        }
        for (;;) {
            std::fprintf(stderr, "Test voltage for %s (%s): ", step.point.c_str(),
                         TestVoltagesText().c_str());
            std::fflush(stderr);
            const std::optional<std::string> line = TerminalLine();
            if (!line)
                return false;
            const int volts = std::atoi(line->c_str());
            if (IsTestVoltage(volts) && std::to_string(volts) == *line) {
                step.volts = volts;
                break;
            }
        }
        // The same point asks once.
        for (ProcedureStep& same : procedure.steps)
            if (same.point == step.point && !same.volts)
                same.volts = step.volts;
    }
    return true;
}

bool HasPrompts(const Procedure& procedure) {
    for (const ProcedureStep& step : procedure.steps)
        if (!step.prompt.empty())
            return true;
    return false;
}

// The answers to the prompts: the operator's at the terminal, or the --confirm-with command's
// exit status. The step's point and prompt reach the command only in its environment, never in
// its command line.
class PromptAnswers {
public:
    PromptAnswers(std::string confirmWith, ProgressLine& progress)
        : m_confirmWith(std::move(confirmWith)), m_progress(progress) {}

    void Ask(const Procedure& procedure, std::size_t step, ProcedureRunner& runner) {
        const ProcedureStep& s = procedure.steps[step];
        if (m_confirmWith.empty()) {
            AskTerminal(procedure, step, runner);
            return;
        }
        m_process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("KESTO_POINT", QString::fromStdString(s.point));
        environment.insert("KESTO_PROMPT", QString::fromStdString(s.prompt));
        m_process->setProcessEnvironment(environment);
        m_process->setProcessChannelMode(QProcess::ForwardedChannels);
        QObject::connect(m_process.get(), &QProcess::finished, m_process.get(),
                         [this, &runner, step, &procedure](int code, QProcess::ExitStatus status) {
                             const bool confirmed = status == QProcess::NormalExit && code == 0;
                             if (!confirmed)
                                 Fail(Format("--confirm-with did not confirm %s (exit %d): the "
                                             "procedure is aborted",
                                             StepTitle(procedure, step).c_str(), code));
                             m_refused = !confirmed;
                             runner.Answer(confirmed);
                         });
        QObject::connect(m_process.get(), &QProcess::errorOccurred, m_process.get(),
                         [this, &runner](QProcess::ProcessError error) {
                             if (error != QProcess::FailedToStart)
                                 return;
                             Fail("--confirm-with's command cannot be started: the procedure is "
                                  "aborted");
                             m_refused = true;
                             runner.Answer(false);
                         });
        m_process->start("/bin/sh", {"-c", QString::fromStdString(m_confirmWith)});
    }

    // An answer was refused: q, or the command failed.
    bool Refused() const { return m_refused; }

private:
    void AskTerminal(const Procedure& procedure, std::size_t step, ProcedureRunner& runner) {
        m_progress.End();
        std::fprintf(stderr, "%s: %s\nEnter starts the step, q aborts: ",
                     StepTitle(procedure, step).c_str(), procedure.steps[step].prompt.c_str());
        std::fflush(stderr);
        // Read as it comes, so that the ticks (and an ending signal) go on meanwhile.
        m_notifier = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                         [this, &runner] {
                             char c = 0;
                             const bool read = ::read(STDIN_FILENO, &c, 1) == 1;
                             if (read && c != '\n') {
                                 m_typed += c;
                                 return;
                             }
                             m_notifier->setEnabled(false);
                             const bool goOn = read && m_typed.find('q') == std::string::npos;
                             m_typed.clear();
                             m_refused = !goOn;
                             runner.Answer(goOn);
                         });
    }

    std::string m_confirmWith;
    ProgressLine& m_progress;
    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::string m_typed;
    bool m_refused = false;
};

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
// point's letters, digits, '-' and '_', so that no label names another place).
bool WriteStepRecords(const QString& folder, std::size_t step, const std::string& point,
                      const Run& run) {
    std::string name = Format("step-%zu-", step + 1);
    for (const char c : point)
        name += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? c : '_';
    QFile file(QDir(folder).filePath(QString::fromStdString(name + ".csv")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    RecordWriter writer(file, RecordFormat::Csv);
    bool written = writer.Begin();
    for (const RunRecord& record : run.records)
        written = written && writer.Write(record, run.id);
    return written && file.flush();
}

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
    bool recordsFailed = false;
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
        if (event == EngineEvent::RunEnded) {
            const std::optional<std::size_t> step = runner->Current();
            const Run& run = state.m_pRuns->Runs().back();
            if (step && !options.out.empty() &&
                !WriteStepRecords(outFolder, *step, procedure->steps[*step].point, run))
                recordsFailed = true;
            if (archiver && step) {
                const std::optional<StoredTest> stored = StoreRun(*archiver, EndingOfRun(state));
                storedIds[*step] = stored ? std::optional(stored->id) : std::nullopt;
                storeFailed = storeFailed || !stored;
            }
        }
        runner->OnEngineEvent(event);
    });
    session.OnEachTick([&] {
        runner->Tick();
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
    std::optional<int> ended = Stopped(session, outcome, options.port);
    if (ended == kExitLineLost)
        ended = AfterLineLost(session, kLostLineStopSeconds, false, options.port, progress);
    session.OnEachTick({});
    progress.End();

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
        Fail(StopText(state.m_stop.report, options.port));
        return kExitStopUnconfirmed;
    }
    if (ended.value_or(kExitDone) != kExitDone)
        return *ended;
    if (runner->End() == ProcedureEnd::NotStopped)
        if (const std::optional<int> refused = StartRefused(state, options.port))
            return *refused;
    if (recordsFailed) {
        Fail("cannot write every step's records to " + options.out +
             "; they are in the run journals");
        return kExitFileRefused;
    }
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
