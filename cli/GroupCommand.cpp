#include "cli/GroupCommand.h"
#include "engine/Format.h"

#include <QProcess>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>

#include <unistd.h>

namespace {

// How long the group is given to end after SIGTERM, and again after SIGKILL.
constexpr auto kEndingWait = std::chrono::milliseconds(1000);

// Whether a process of the group is still alive. Its dead ones are left out: a child orphaned
// by the command waits for whoever adopts it to collect it, which may be never.
bool GroupHasLiving(pid_t group) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        if (!std::getline(stat, text))
            continue;
        // "PID (NAME) STATE PPID PGRP ...": the name may hold spaces and parentheses.
        const std::size_t nameEnd = text.rfind(')');
        if (nameEnd == std::string::npos)
            continue;
        char state = 0;
        long parent = 0;
        long processGroup = 0;
        if (std::sscanf(text.c_str() + nameEnd + 1, " %c %ld %ld", &state, &parent,
                        &processGroup) == 3 &&
            processGroup == group && state != 'Z' && state != 'X')
            return true;
    }
    return false;
}

bool AwaitGroupGone(pid_t group) {
    const auto end = std::chrono::steady_clock::now() + kEndingWait;
    while (GroupHasLiving(group)) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void EndGroup(pid_t group) {
    if (group <= 0 || !GroupHasLiving(group))
        return;
    ::kill(-group, SIGTERM);
    // A stopped process takes its SIGTERM only once it goes on.
    ::kill(-group, SIGCONT);
    if (AwaitGroupGone(group))
        return;
    ::kill(-group, SIGKILL);
    AwaitGroupGone(group);
}

} // namespace

std::string EndingText(const CommandEnding& ending) {
    switch (ending.kind) {
    case CommandEnding::Kind::Exited:
        return Format("exit %d", ending.number);
    case CommandEnding::Kind::Killed:
        if (const char* name = ::sigabbrev_np(ending.number))
            return std::string("killed by SIG") + name;
        return Format("killed by signal %d", ending.number);
    case CommandEnding::Kind::NotStarted:
        break;
    }
    return "not started";
}

GroupCommand::GroupCommand(const std::string& command, const QProcessEnvironment& environment,
                           Ended ended)
    : m_process(std::make_unique<QProcess>()), m_ended(std::move(ended)) {
    m_process->setProcessEnvironment(environment);
    m_process->setProcessChannelMode(QProcess::ForwardedChannels);
    m_process->setStandardInputFile(QProcess::nullDevice());
    // In the child, before the command: a group of its own, so that all it starts can be ended
    // together, and its standard output on standard error. Only calls safe after fork().
    m_process->setChildProcessModifier([] {
        ::setpgid(0, 0);
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
    });
    QObject::connect(m_process.get(), &QProcess::finished, m_process.get(),
                     [this](int code, QProcess::ExitStatus status) {
                         // On a crash Qt gives the signal that ended the process as its code.
                         Finished({status == QProcess::NormalExit ? CommandEnding::Kind::Exited
                                                                  : CommandEnding::Kind::Killed,
                                   code});
                     });
    QObject::connect(m_process.get(), &QProcess::errorOccurred, m_process.get(),
                     [this](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart)
                             Finished({CommandEnding::Kind::NotStarted, 0});
                     });
    m_process->start("/bin/sh", {"-c", QString::fromStdString(command)});
    m_group = static_cast<pid_t>(m_process->processId());
    // Also set from here, so that the group exists before the child has run that far.
    if (m_group > 0)
        ::setpgid(m_group, m_group);
}

GroupCommand::~GroupCommand() {
    End();
}

void GroupCommand::End() {
    m_ended = nullptr;
    m_process->disconnect();
    EndGroup(std::exchange(m_group, 0));
    m_process->waitForFinished(static_cast<int>(kEndingWait.count()));
}

void GroupCommand::Finished(const CommandEnding& ending) {
    // Once empty, the group's number may come to name another's group.
    EndGroup(std::exchange(m_group, 0));
    if (Ended ended = std::exchange(m_ended, nullptr))
        ended(ending);
}
