#pragma once
#include "sim/Time.h"

#include <optional>
#include <string>
#include <vector>

namespace sim {

// What *IDN? reports after the maker's name.
struct Identity {
    std::string model = "ST5520";
    std::string serial = "000123";
    std::string firmware = "1.00";
};

// Misbehaviours that the program on the other end must survive; all off for a well-behaved
// instrument.
struct Faults {
    bool silent = false;          // never writes a byte
    bool wrongIdentity = false;   // *IDN? names another maker
    bool split = false;           // each line goes out in two parts, kSplitPause apart
    bool semicolon = false;       // values separated by ';', and RRESULT? gives two readings
    bool noLineFeed = false;      // lines end with CR only
    bool garbage = false;         // stray bytes mixed into the output now and then
    bool dataOut = false;         // a result line every second of a test, unasked
    Millis replyDelay{0};         // every reply held back this long
    bool slowOnlyInTests = false; // replyDelay only while a test is under way, discharge included
    std::optional<double> hangUpAfterSeconds; // run seconds after :START when the line goes away
    std::optional<int> hangUpAfterResults;    // the line goes away kResultHangUpPause after this
                                              // many result replies
};

// The resistance the insulation climbs towards in the tests that `at` names.
struct ResistanceAt {
    double at; // a test voltage, or a test's number
    double ohms;
};

// What the insulation climbs towards in a test: the resistance given for the test's number since
// the simulator started (1 for the first: another phase or winding connected between tests),
// else the one given for its voltage (insulation that gives way at higher voltages), else that
// of sound insulation.
struct InsulationPlan {
    std::vector<ResistanceAt> byVolts;
    std::vector<ResistanceAt> byTest;
    // Seconds under test after which every test breaks down: the resistance falls to a thousandth,
    // as at a flashover.
    std::optional<double> breakdownAfterSeconds;
    // The share of the set voltage the output reaches on this object (a leaky one loads it).
    double outputShare = 1;
};

struct SimConfig {
    Identity identity;
    Faults faults;
    double speed = 1.0; // simulated run seconds per real second
    // When set, the simulator's clock stands still and moves on by this much with every line
    // received, before the line is acted on: a run is replayed line by line, as fast as the
    // other end sends, and comes out the same every time.
    std::optional<Millis> lineStep;
    InsulationPlan insulation;
    // The operator presses STOP at the front panel this many run seconds after every START.
    std::optional<double> stopKeyAfterSeconds;
};

inline constexpr Millis kSplitPause{150};
inline constexpr Millis kResultHangUpPause{30};

} // namespace sim
