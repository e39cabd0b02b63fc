#pragma once
#include "cli/Options.h"
#include "engine/Procedure.h"

#include <cstddef>
#include <memory>
#include <string>

class GroupCommand;
class ProcedureRunner;
class ProgressLine;
class QSocketNotifier;

// "step 2 of 3, V-E at 1000 V": how messages name a step.
std::string StepTitle(const Procedure& procedure, std::size_t step);

// The voltages the procedure leaves open: from --voltage, else asked on the terminal. False
// after saying why, with nothing sent.
bool GiveVoltages(Procedure& procedure, const Options& options, bool terminal);

bool HasPrompts(const Procedure& procedure);

// The answers to the prompts: the operator's at the terminal, typed after the prompt appeared,
// or the --confirm-with command's exit status. The step's point and prompt reach the command
// only in its environment, never in its command line.
class PromptAnswers {
public:
    PromptAnswers(std::string confirmWith, ProgressLine& progress);
    ~PromptAnswers();
    PromptAnswers(const PromptAnswers&) = delete;
    PromptAnswers& operator=(const PromptAnswers&) = delete;

    // Asks the step's prompt; the runner is given the answer when it comes.
    void Ask(const Procedure& procedure, std::size_t step, ProcedureRunner& runner);
    // No answer is taken any more, and the command asking is ended with all it started.
    void End();

    // An answer was refused: an abort word, the end of input, or the command failed.
    bool Refused() const { return m_refused; }

private:
    void AskTerminal(const Procedure& procedure, std::size_t step, ProcedureRunner& runner);
    void TakeTerminalLine(const std::string& point, ProcedureRunner& runner);

    std::string m_confirmWith;
    ProgressLine& m_progress;
    std::unique_ptr<GroupCommand> m_command;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::string m_typed;
    bool m_refused = false;
};
