#include "cli/PromptAnswers.h"
#include "cli/Commands.h"
#include "cli/Progress.h"
#include "engine/Format.h"
#include "engine/ProcedureFile.h"
#include "engine/ProcedureRunner.h"

#include <QProcess>
#include <QSocketNotifier>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include <unistd.h>

namespace {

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

} // namespace

std::string StepTitle(const Procedure& procedure, std::size_t step) {
    const ProcedureStep& s = procedure.steps[step];
    return Format("step %zu of %zu, %s at %d V", step + 1, procedure.steps.size(), s.point.c_str(),
                  s.volts.value_or(0));
}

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

PromptAnswers::PromptAnswers(std::string confirmWith, ProgressLine& progress)
    : m_confirmWith(std::move(confirmWith)), m_progress(progress) {}

PromptAnswers::~PromptAnswers() = default;

void PromptAnswers::Ask(const Procedure& procedure, std::size_t step, ProcedureRunner& runner) {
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

void PromptAnswers::AskTerminal(const Procedure& procedure, std::size_t step,
                                ProcedureRunner& runner) {
    m_progress.End();
    std::fprintf(stderr,
                 "%s: %s\nEnter starts the step, q aborts: ", StepTitle(procedure, step).c_str(),
                 procedure.steps[step].prompt.c_str());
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
