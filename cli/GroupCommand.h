#pragma once
#include <QProcessEnvironment>

#include <functional>
#include <memory>
#include <string>

#include <sys/types.h>

class QProcess;

// How a command ended: its exit status, the signal that killed it, or that it never started.
struct CommandEnding {
    enum class Kind { Exited, Killed, NotStarted };
    Kind kind = Kind::NotStarted;
    int number = 0; // the exit status, or the signal
};

// "exit 3", "killed by SIGKILL", "not started".
std::string EndingText(const CommandEnding& ending);

// A shell command run in a process group of its own, its standard output sent to this
// program's standard error (so that what it says never mixes with the results on standard
// output) and its standard input empty. What is left of the group once the command has ended,
// or when this object goes, is ended: SIGTERM, then SIGKILL after a short bounded wait, so that
// nothing the command started outlives the answer it gave or this program.
class GroupCommand {
public:
    using Ended = std::function<void(const CommandEnding&)>;

    // `ended` is called once, when the command ends by itself or cannot be started.
    GroupCommand(const std::string& command, const QProcessEnvironment& environment, Ended ended);
    ~GroupCommand();
    GroupCommand(const GroupCommand&) = delete;
    GroupCommand& operator=(const GroupCommand&) = delete;

    // Ends the whole group now; `ended` is not called any more.
    void End();

private:
    void Finished(const CommandEnding& ending);

    std::unique_ptr<QProcess> m_process;
    pid_t m_group = 0;
    Ended m_ended;
};
