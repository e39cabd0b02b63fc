#pragma once
#include "app/KestoDlg.h"
#include "sim/Simulator.h"
#include "support/FakeServices.h"
#include "support/PseudoTerminal.h"
#include "support/TempDir.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The window against the simulated instrument, both on one clock that the bench moves on in
// steps of 100 ms, so that a session comes out the same on every run, on any machine.
//
// The window's line is a pseudo-terminal reached through a link in a temp folder (a name the
// window may watch for when the line goes); the bench holds its far end and passes bytes between
// it and an in-process sim::Simulator. Each step of the clock, the instrument's output due by then
// is delivered first; then the bench plays the event loop: it delivers OnTimer(id) for each of
// the window's timers running and due at that step, the way the real timers would. Everything
// the window writes, after a tick or an operator action, is taken off the line at once and handed
// to the instrument at that step's time. The fake clocks (now, monotonic, wall clock) follow the
// same steps, from 2021-07-03 09:05:07 UTC.
//
// The bench keeps a timeline of the session: operator actions, bytes each way with their step,
// timers started, stopped and ticking, message boxes and file dialogs.
class GoldenBench {
public:
    static constexpr std::chrono::milliseconds kStep{100};

    explicit GoldenBench(const sim::SimConfig& config);
    ~GoldenBench();
    GoldenBench(const GoldenBench&) = delete;
    GoldenBench& operator=(const GoldenBench&) = delete;

    // An operator action between two steps: noted under `label`, done, and what it wrote sent on.
    void Act(const std::string& label, const std::function<void()>& action);
    void Run(int steps);
    // Steps until `done` holds, at most `most` of them; whether it held.
    bool RunUntil(const std::function<bool()>& done, int most);

    // The far end goes away (the cable is pulled), and the name with it.
    void LoseLine();
    // The instrument is plugged in again: a new line under the same name.
    void ReplugLine();

    // The name the window opens its line by.
    std::string LinePath() const;
    // Where the window's files go: the run journals and whatever the file dialogs are answered
    // with.
    std::filesystem::path FilesFolder() const;
    // A file the test gives the window to read, kept apart from what the window writes.
    std::filesystem::path InputFile(const std::string& name) const;

    // The whole transcript as kept under tests/golden/expected.
    std::string Transcript(std::string_view name, std::string_view about) const;

private:
    struct Line {
        PseudoTerminal pty;
        int probe = -1; // the slave opened by the bench too, to mark the end of what was written
        Line();
        ~Line();
    };
    struct Timer {
        int startStep;
        int periodMs;
    };
    struct Entry {
        int step;
        char kind;
        std::string text;
    };

    void Step();
    void SetClocks();
    sim::Millis Now() const { return m_step * kStep; }
    // After a tick or an action: what was written goes to the instrument; new message boxes,
    // file dialogs and timer changes are noted.
    void AfterEvent();
    std::string TakeWritten();
    void WatchTimers();
    void Note(char kind, std::string text);
    void NoteBytes(char kind, std::string_view bytes, std::string_view suffix = {});

    std::string Timeline() const;
    std::string WindowFields() const;
    std::string DisabledControls() const;
    std::string FileDialogs() const;
    std::string FilesWritten() const;

    TempDir m_dir;

public:
    FakeServices services;

private:
    sim::Simulator m_sim;
    std::unique_ptr<Line> m_line;

public:
    CKestoDlg dlg;

private:
    int m_step = 0;
    std::map<int, Timer> m_timers;
    std::size_t m_messagesSeen = 0;
    std::size_t m_dialogsSeen = 0;
    std::vector<Entry> m_timeline;
};
