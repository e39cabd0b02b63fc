/*
 * Settles what a procedure needs from the operator: the test voltages it leaves open, and a yes or
 * no for a step's prompt, handed to the ProcedureRunner. Voltages are asked with blocking reads.
 * Prompts are answered through callbacks, from a notifier on standard input or from the ending of
 * a command, so Ask returns before the answer is known. The callbacks hold the runner by
 * reference, so it must live until the question is answered or End() has dropped the notifier and
 * the command.
 */
#include "cli/PromptAnswers.h"
#include "cli/Commands.h"
#include "cli/GroupCommand.h"
#include "cli/Progress.h"
#include "cli/TypedAnswer.h"
#include "engine/Format.h"
#include "engine/ProcedureFile.h"
#include "engine/ProcedureRunner.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include <termios.h>
#include <unistd.h>

namespace {

// A question is answered only by what is typed after it appeared: a key pressed during the
// step before (to wake the screen, say) is dropped from the terminal's input.
void DropTypedAhead() {
    if (::isatty(STDIN_FILENO) == 1)
        ::tcflush(STDIN_FILENO, TCIFLUSH);
}

// Reads one answer line from the terminal; nothing at the end of input.
std::optional<std::string> TerminalLine() {
    std::string line;
    // One byte at a time and past stdio, so that nothing after the newline is taken: bytes held in
    // a buffer would be lost to the notifier AskTerminal later puts on the same descriptor.
    for (char c; ::read(STDIN_FILENO, &c, 1) == 1;) {
        if (c == '\n')
            return line;
        line += c;
    }
    // A last line without a newline still counts as an answer. A bare Enter gives an empty string,
    // which is not the end of input.
    return line.empty() ? std::nullopt : std::optional<std::string>(line);
}

// Also used after an answer that was not understood, so whatever was typed behind the wrong line
// is dropped before the question is put again.
void AskToStart(const std::string& point) {
    DropTypedAhead();
    std::fprintf(stderr, "Type y or %s and Enter to start the step, q to abort: ", point.c_str());
    std::fflush(stderr);
}

} // namespace

// `step` counts from 0 and must be within the steps; the text counts from 1. A voltage still open
// shows as 0 V.
std::string StepTitle(const Procedure& procedure, std::size_t step) {
    const ProcedureStep& s = procedure.steps[step];
    return Format("step %zu of %zu, %s at %d V", step + 1, procedure.steps.size(), s.point.c_str(),
                  s.volts.value_or(0));
}

bool GiveVoltages(Procedure& procedure, const Options& options, bool terminal) {
    // The procedure's own voltage wins, even when --voltage names the same point; then comes
    // --voltage, then the terminal.
    for (ProcedureStep& step : procedure.steps) {
        if (step.volts)
            continue;
        if (const auto given = options.pointVolts.find(step.point);
            given != options.pointVolts.end()) {
            step.volts = given->second;
            continue;
        }
        // On false, the steps before this one keep the voltages they were given, so the procedure
        // may be left partly filled.
        if (!terminal) {
            Fail("the procedure asks the voltage of " + step.point + ": give it with --voltage " +
                 step.point + "=V");
            return false;
        }
        for (;;) {
            DropTypedAhead();
            std::fprintf(stderr, "Test voltage for %s (%s): ", step.point.c_str(),
                         TestVoltagesText().c_str());
            std::fflush(stderr);
            const std::optional<std::string> line = TerminalLine();
            if (!line)
                return false;
            const int volts = std::atoi(line->c_str());
            // atoi stops at the first character that is no digit, so the number is compared with
            // the line as text: "1000V" gives 1000, whose text "1000" differs, and the question
            // comes again.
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

// Defined here, where GroupCommand and QSocketNotifier are complete types; the header only
// declares them, and unique_ptr cannot delete them there.
PromptAnswers::~PromptAnswers() = default;

void PromptAnswers::Ask(const Procedure& procedure, std::size_t step, ProcedureRunner& runner) {
    const ProcedureStep& s = procedure.steps[step];
    if (m_confirmWith.empty()) {
        AskTerminal(procedure, step, runner);
        return;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KESTO_POINT", QString::fromStdString(s.point));
    environment.insert("KESTO_PROMPT", QString::fromStdString(s.prompt));
    const std::string title = StepTitle(procedure, step);
    // The title is copied into the callback, which runs after Ask has returned and so cannot count
    // on its arguments still being there.
    m_command = std::make_unique<GroupCommand>(
        m_confirmWith, environment, [this, &runner, title](const CommandEnding& ending) {
            // Only exit status 0 confirms; another status, another kind of ending or a command
            // that never started aborts the procedure.
            const bool confirmed = ending.kind == CommandEnding::Kind::Exited && ending.number == 0;
            if (ending.kind == CommandEnding::Kind::NotStarted)
                Fail("--confirm-with's command cannot be started: the procedure is aborted");
            else if (!confirmed)
                Fail(Format("--confirm-with did not confirm %s (%s): the procedure is aborted",
                            title.c_str(), EndingText(ending).c_str()));
            // Set before the runner hears the answer, so that Refused() is already right for
            // anything that runs inside Answer.
            m_refused = !confirmed;
            runner.Answer(confirmed);
        });
}

// May be called with no question open. m_refused is kept, so the outcome can still be asked
// afterwards.
void PromptAnswers::End() {
    m_notifier.reset();
    m_command.reset();
}

void PromptAnswers::AskTerminal(const Procedure& procedure, std::size_t step,
                                ProcedureRunner& runner) {
    // The question must start below the progress line, which is rewritten in place.
    m_progress.End();
    const std::string& point = procedure.steps[step].point;
    std::fprintf(stderr, "%s: %s\n", StepTitle(procedure, step).c_str(),
                 procedure.steps[step].prompt.c_str());
    // End() leaves a half-typed answer here; it must not become the start of the next one.
    m_typed.clear();
    AskToStart(point);
    // Read as it comes, so that the ticks (and an ending signal) go on meanwhile.
    m_notifier = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    // The notifier is its own context object, so the connection goes when it is deleted.
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                     [this, point, &runner] { TakeTerminalLine(point, runner); });
}

void PromptAnswers::TakeTerminalLine(const std::string& point, ProcedureRunner& runner) {
    char c = 0;
    // The notifier promises only that something can be read, so one byte is taken per call and a
    // longer read is not waited for. It fires again while input is left.
    const ssize_t read = ::read(STDIN_FILENO, &c, 1);
    if (read < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (read == 1 && c != '\n') {
        m_typed += c;
        return;
    }
    // The end of input (or a terminal gone) aborts: nobody is left to answer. What follows
    // goes below the question, as after an Enter.
    if (read != 1)
        std::fputc('\n', stderr);
    // Unlike in TerminalLine, text without an Enter does not count: "y" followed by the end of
    // input aborts.
    const TypedAnswer answer = read == 1 ? ReadTypedAnswer(m_typed, point) : TypedAnswer::Abort;
    m_typed.clear();
    if (answer == TypedAnswer::AskAgain) {
        AskToStart(point);
        return;
    }
    // One question gets one answer. At its end the input stays readable, so a notifier left on
    // would keep firing.
    m_notifier->setEnabled(false);
    m_refused = answer == TypedAnswer::Abort;
    runner.Answer(answer == TypedAnswer::GoOn);
}
