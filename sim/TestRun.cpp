/*
 * Works out a measurement from a few stored numbers. Start() records the start moment, the plan
 * and the run second at which the test ends; Stop() moves that end earlier; the queries turn a
 * clock moment into run seconds and compare. A finished run stays stored, so its length and
 * reading can be asked for until the next run or ClearReadings().
 */
#include "sim/TestRun.h"

#include "sim/Insulation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sim {

namespace {

// What is left of the resistance after a breakdown.
constexpr double kBrokenDownShare = 0.001;

} // namespace

const char* PhaseName(RunPhase phase) {
    switch (phase) {
    case RunPhase::Delay:
        return "delay";
    case RunPhase::Test:
        return "test";
    case RunPhase::Discharge:
        return "discharge";
    case RunPhase::Idle:
        break;
    }
    return "stopped";
}

TestRun::TestRun(double speed, InsulationPlan insulation, std::optional<double> stopKeyAfterSeconds)
    : m_speed(speed), m_insulation(std::move(insulation)),
      m_stopKeyAfterSeconds(stopKeyAfterSeconds) {}

bool TestRun::Start(const RunPlan& plan, Millis now) {
    if (PhaseAt(now) != RunPhase::Idle)
        return false;
    // Taken before m_run is replaced, since it is read from the old run; a run stopped in its
    // delay hands on the reading before it.
    m_previousReading = ReadingAt(now);
    const double timerEnds = plan.measureSeconds > 0 ? plan.delaySeconds + plan.measureSeconds
                                                     : std::numeric_limits<double>::infinity();
    // Run seconds from START, delay included: delay 2 and measure 10 end at 12, or at 5 with a
    // stop key after 5. Infinity means no end is known yet.
    const double testEnds = std::min(
        timerEnds, m_stopKeyAfterSeconds.value_or(std::numeric_limits<double>::infinity()));
    m_run = Run{now, plan, testEnds, ++m_started};
    return true;
}

void TestRun::Stop(Millis now) {
    const RunPhase phase = PhaseAt(now);
    // In discharge or idle this would move the end later and bring the finished run back to its
    // discharge.
    if (phase == RunPhase::Delay || phase == RunPhase::Test)
        m_run->stopSeconds = RunSeconds(*m_run, now);
}

void TestRun::ClearReadings(Millis now) {
    if (PhaseAt(now) != RunPhase::Idle)
        return;
    // Both have to go, as ReadingAt() falls back from the run to the previous reading. m_started
    // stays, so run numbers go on counting.
    m_run.reset();
    m_previousReading.reset();
}

double TestRun::RunSeconds(const Run& run, Millis now) const {
    return std::chrono::duration<double>(now - run.start).count() * m_speed;
}

RunPhase TestRun::PhaseAt(Millis now) const {
    if (!m_run || now < m_run->start)
        return RunPhase::Idle;
    const double seconds = RunSeconds(*m_run, now);
    // A phase includes its first moment but not its end: with delay 2 and end 12, Test begins at
    // 2, Discharge at 12 and Idle at 13.
    if (seconds < m_run->stopSeconds)
        return seconds < m_run->plan.delaySeconds ? RunPhase::Delay : RunPhase::Test;
    if (seconds < m_run->stopSeconds + kDischargeSeconds)
        return RunPhase::Discharge;
    return RunPhase::Idle;
}

double TestRun::VoltsWhileTesting(const Run& run, double runSeconds) const {
    // Negative for a run stopped in its delay; the clamp makes that 0 V, so its discharge starts
    // from nothing.
    const double ramped = (runSeconds - run.plan.delaySeconds) / kRampSeconds;
    return run.plan.volts * m_insulation.outputShare * std::clamp(ramped, 0.0, 1.0);
}

double TestRun::VoltsAt(Millis now) const {
    switch (PhaseAt(now)) {
    case RunPhase::Test:
        return VoltsWhileTesting(*m_run, RunSeconds(*m_run, now));
    case RunPhase::Discharge: {
        // The fall starts from the voltage reached, not the one set: 500 V at full share, stopped
        // 0.4 s into the ramp, falls from 200 V and is at 100 V half a run second later.
        const double atStop = VoltsWhileTesting(*m_run, m_run->stopSeconds);
        const double discharged =
            (RunSeconds(*m_run, now) - m_run->stopSeconds) / kDischargeSeconds;
        return atStop * std::clamp(1 - discharged, 0.0, 1.0);
    }
    case RunPhase::Idle:
    case RunPhase::Delay:
        break;
    }
    return 0;
}

double TestRun::DelaySecondsAt(Millis now) const {
    if (!m_run || now < m_run->start)
        return 0;
    const double seconds = std::min(RunSeconds(*m_run, now), m_run->stopSeconds);
    return std::min(seconds, m_run->plan.delaySeconds);
}

std::optional<double> TestRun::TestSecondsAt(Millis now) const {
    if (!m_run || now < m_run->start)
        return std::nullopt;
    const double seconds = std::min(RunSeconds(*m_run, now), m_run->stopSeconds);
    if (seconds < m_run->plan.delaySeconds)
        return std::nullopt;
    return seconds - m_run->plan.delaySeconds;
}

double TestRun::FinalOhms(const Run& run) const {
    const auto given = [](const std::vector<ResistanceAt>& entries,
                          double at) -> std::optional<double> {
        const auto found = std::find_if(entries.begin(), entries.end(),
                                        [at](const ResistanceAt& entry) { return entry.at == at; });
        return found == entries.end() ? std::nullopt : std::optional(found->ohms);
    };
    // An entry for the run's number wins over one for its voltage.
    return given(m_insulation.byTest, run.number)
        .value_or(given(m_insulation.byVolts, run.plan.volts).value_or(kSoundInsulationOhms));
}

std::optional<double> TestRun::ReadingAt(Millis now) const {
    if (const std::optional<double> seconds = TestSecondsAt(now)) {
        const double ohms = InsulationOhmsTowards(*seconds, FinalOhms(*m_run));
        const std::optional<double> breakdown = m_insulation.breakdownAfterSeconds;
        return breakdown && *seconds >= *breakdown ? ohms * kBrokenDownShare : ohms;
    }
    return m_previousReading;
}

std::optional<Millis> TestRun::MomentIntoRun(double runSeconds) const {
    if (!m_run)
        return std::nullopt;
    // Rounded up, so that the run second has been reached by then: at speed 3, run second 1 lies
    // at 333.3 ms and gives 334. An infinite runSeconds would not fit Millis.
    const double clockMillis = std::ceil(runSeconds / m_speed * 1000);
    return m_run->start + Millis(static_cast<Millis::rep>(clockMillis));
}

std::optional<Millis> TestRun::MomentOfTestSecond(int n) const {
    if (!m_run)
        return std::nullopt;
    const double runSeconds = m_run->plan.delaySeconds + n;
    // A second completed exactly at the end counts: with delay 2 and end 12, the 10th has a moment
    // and the 11th has none.
    if (runSeconds > m_run->stopSeconds)
        return std::nullopt;
    return MomentIntoRun(runSeconds);
}

std::vector<PhaseChange> TestRun::PhaseChanges() const {
    if (!m_run)
        return {};
    const double delay = m_run->plan.delaySeconds;
    const double stop = m_run->stopSeconds;
    std::vector<PhaseChange> changes;
    // Each at the first millisecond of its phase, as PhaseAt() sees it.
    const auto enter = [&](double runSeconds, RunPhase phase) {
        changes.push_back({*MomentIntoRun(runSeconds), phase});
    };
    if (std::min(delay, stop) > 0)
        enter(0, RunPhase::Delay);
    // A run stopped in its delay skips the test: delay 2 and stop 1 give Delay at 0, Discharge at
    // 1 and Idle at 2.
    if (stop > delay)
        enter(delay, RunPhase::Test);
    // Leaves before infinity can reach MomentIntoRun().
    if (stop == std::numeric_limits<double>::infinity())
        return changes;
    enter(stop, RunPhase::Discharge);
    enter(stop + kDischargeSeconds, RunPhase::Idle);
    return changes;
}

} // namespace sim
