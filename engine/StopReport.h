#pragma once

// What the instrument last said of a stop that was asked for.
enum class StopState {
    Unknown,     // nothing: no state reply that says the stop was taken
    Discharging, // the output is off and discharging, the stop state not yet read
    Stopped,     // the stop state was read
};

// What stopping a run for good achieved, step by step, so that every ending can say which.
struct StopReport {
    int attempts = 0;     // stop commands sent: 1, or 2 when the first went unanswered
    bool written = false; // the last stop command went out whole
    bool drained = false; // and left the port's output queue for the line
    StopState state = StopState::Unknown;

    // The instrument said it took the stop: its output is off.
    bool Confirmed() const { return state != StopState::Unknown; }
};

// The last stop asked for good: whether it is under way, the receive ticks since it began, and
// what it achieved so far. Empty when none was asked for the current run.
struct StopWatch {
    bool asked = false;
    bool pending = false;
    int ticks = 0;
    StopReport report;

    // A stop was asked for, and the instrument never said it took it.
    bool Unconfirmed() const { return asked && !pending && !report.Confirmed(); }
};
