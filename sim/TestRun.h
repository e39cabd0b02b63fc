#pragma once
#include "sim/SimConfig.h"
#include "sim/Time.h"

#include <optional>
#include <vector>

namespace sim {

enum class RunPhase { Idle, Delay, Test, Discharge };

// The phase's name in the --events file: delay, test, discharge, stopped.
const char* PhaseName(RunPhase phase);

// The moment at which a run enters a phase.
struct PhaseChange {
    Millis at;
    RunPhase phase;
};

// What :START takes from the settings.
struct RunPlan {
    double volts = 0;
    double delaySeconds = 0;
    double measureSeconds = 0; // 0: until :STOP
};

// The timeline of one measurement: delay with the output off, test at the set voltage (reached
// by a ramp), discharge, idle again. Everything is worked out from the start time, the plan and
// the stop time, so asking about any moment needs no ticking. Run time passes `speed` times as
// fast as the clock.
class TestRun {
public:
    static constexpr double kRampSeconds = 1.0;
    static constexpr double kDischargeSeconds = 1.0;

    explicit TestRun(double speed, InsulationPlan insulation = {},
                     std::optional<double> stopKeyAfterSeconds = {});

    // Begins a run unless one is under way (the instrument ignores START then). True when begun.
    bool Start(const RunPlan& plan, Millis now);
    // Cuts delay or test short; the discharge follows. Ignored at other times.
    void Stop(Millis now);
    // Forgets all readings, unless a run is under way.
    void ClearReadings(Millis now);

    RunPhase PhaseAt(Millis now) const;
    double VoltsAt(Millis now) const;
    // Seconds of the delay passed, and seconds under test (the test's length once it is over).
    double DelaySecondsAt(Millis now) const;
    std::optional<double> TestSecondsAt(Millis now) const;
    // The last resistance measured: this run's once its test has begun, else the previous run's.
    std::optional<double> ReadingAt(Millis now) const;
    // The moment that lies this many run seconds after the latest START.
    std::optional<Millis> MomentIntoRun(double runSeconds) const;
    // When the test of the latest run completes its n-th second, as far as is known now.
    std::optional<Millis> MomentOfTestSecond(int n) const;
    // The phases of the latest run in order, from its START to its end, as far as is known now
    // (a STOP may still cut the test short; those before it stay as they are).
    std::vector<PhaseChange> PhaseChanges() const;

private:
    struct Run {
        Millis start;
        RunPlan plan;
        double stopSeconds; // run seconds at which the test ends (STOP or measure time)
        int number;         // 1 for the first since the simulator started
    };
    // The resistance the test of `run` climbs towards.
    double FinalOhms(const Run& run) const;

    double RunSeconds(const Run& run, Millis now) const;
    double VoltsWhileTesting(const Run& run, double runSeconds) const;

    double m_speed;
    InsulationPlan m_insulation;
    std::optional<double> m_stopKeyAfterSeconds;
    std::optional<Run> m_run;
    std::optional<double> m_previousReading;
    int m_started = 0;
};

} // namespace sim
