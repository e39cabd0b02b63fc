#pragma once
#include <optional>

// What a run is started with when not with the window's boxes: the seconds between the results
// asked for, and whether they are asked for at all.
struct RunParameters {
    int interval = 1;
    bool polled = true;
};

// What the state read just before a start said, and so whether the start command went. Only
// Stopped lets it go: a test under way (started at the front panel, or by a program that has
// gone since) must never be taken for a new one.
enum class StartVerdict {
    Stopped,         // the stop state was read: the start command went
    Testing,         // a test is under way
    Discharging,     // a test has just ended and the object is discharging
    InError,         // the instrument reports an error
    Unreadable,      // the reply names no state, or more than one line came
    NoReply,         // nothing came in the time given
    ConnectionEnded, // the connection ended first (closed, or the line lost)
    Cancelled,       // a stop was asked for first
};

// The verdict on a start that one reply line (up to its CR) to the state query gives: the state
// it names, bare or behind its header (":STAT 0"), after the reply filter has dropped what it
// drops; anything else is Unreadable.
StartVerdict StartVerdictOf(const char* line, int length);

// A start waiting for the state read before it.
struct StartCheck {
    bool pending = false;
    int ticks = 0; // receive ticks since the state was asked
    std::optional<RunParameters> parameters;
    // Whether the start command goes on the stop state; a check alone (before settings are
    // sent for a run) starts nothing.
    bool thenStart = true;
    // Once a reply came, and after the check: what it decided.
    std::optional<StartVerdict> verdict;
};
