#pragma once

// What the last command sent was; only Operator commands are echoed into the log and have
// their replies copied there. Unscoped, so that a kind is stored in the integer member as it is.
struct SendKind {
    enum : int {
        Cycle,      // START, STOP and the measurement cycle's state and voltage polls
        ResultPoll, // the measurement cycle's result poll
        Operator,   // the command box, setting controls, read-back and restore chains, Header
    };
};

// Steps of the read-back counter, which counts the ticks of the receive timer since OPEN.
struct ReadbackStep {
    enum : int {
        Opened,         // set by OPEN, and by the paths that drop the connection
        Identity,       // the identity query goes out
        IdentityJudged, // the identity reply is accepted or refused only here
        Watchdog,       // too few bytes by now means a silent line
        Over = 23,      // nothing more is asked until the next OPEN
        OverAlternate,  // the counter alternates between Over and this
    };
};
