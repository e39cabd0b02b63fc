// The rules the endings lean on, each a function of the dialogue's facts: when a suspension
// (Ctrl+Z) is refused, and when a silent instrument is taken for gone. Each fails closed: a
// fact that says a test may be under way refuses, and no byte at all is silence.
#include "engine/SessionState.h"
#include "engine/SilenceWatch.h"
#include "engine/SuspensionRule.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

namespace {

struct SuspensionCase {
    const char* name;
    std::function<void(SessionState&)> facts;
    bool refused;
};

void PrintTo(const SuspensionCase& c, std::ostream* os) {
    *os << c.name;
}

class Suspension : public ::testing::TestWithParam<SuspensionCase> {};

TEST_P(Suspension, IsRefusedWhileTheInstrumentMayBeTesting) {
    SessionState state;
    GetParam().facts(state);
    EXPECT_EQ(SuspensionRefused(state), GetParam().refused);
}

void StopAsked(SessionState& state, StopState said) {
    state.m_stop.asked = true;
    state.m_stop.report.attempts = 2;
    state.m_stop.report.state = said;
}

INSTANTIATE_TEST_SUITE_P(
    Facts, Suspension,
    ::testing::Values(
        SuspensionCase{"NothingUnderWay", [](SessionState&) {}, false},
        SuspensionCase{"ARunUnderWay", [](SessionState& s) { s.m_bMeasuring = 1; }, true},
        SuspensionCase{"AStartWaitingForItsState",
                       [](SessionState& s) { s.m_start.pending = true; }, true},
        SuspensionCase{"AStopPending",
                       [](SessionState& s) {
                           s.m_stop.asked = true;
                           s.m_stop.pending = true;
                       },
                       true},
        SuspensionCase{"AStopNeverConfirmed",
                       [](SessionState& s) { StopAsked(s, StopState::Unknown); }, true},
        SuspensionCase{"AStopConfirmedDischarging",
                       [](SessionState& s) { StopAsked(s, StopState::Discharging); }, false},
        SuspensionCase{"AStopConfirmed", [](SessionState& s) { StopAsked(s, StopState::Stopped); },
                       false},
        SuspensionCase{"ARunWhoseLineWentAndIsNotStopped",
                       [](SessionState& s) {
                           s.m_bLineLost = true;
                           s.m_runEnd = RunEnd::ConnectionEnded;
                       },
                       true},
        SuspensionCase{"ALineLostBetweenRuns",
                       [](SessionState& s) {
                           s.m_bLineLost = true;
                           s.m_runEnd = RunEnd::StopState;
                       },
                       false}),
    [](const auto& info) { return std::string(info.param.name); });

struct SilenceCase {
    const char* name;
    // The byte count the engine holds at each tick.
    std::vector<int> bytesAtTicks;
    // The first tick (from 1) taken for silence, the one after kSilentTicks without a byte; 0
    // for none.
    int silentAt;
};

void PrintTo(const SilenceCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<int> Ticks(int count, int bytes) {
    return std::vector<int>(static_cast<std::size_t>(count), bytes);
}

std::vector<int> Then(std::vector<int> first, const std::vector<int>& next) {
    first.insert(first.end(), next.begin(), next.end());
    return first;
}

class Silence : public ::testing::TestWithParam<SilenceCase> {};

TEST_P(Silence, IsTwoSecondsWithoutAByte) {
    SilenceWatch watch;
    watch.Restart(100);
    int silentAt = 0;
    const std::vector<int>& ticks = GetParam().bytesAtTicks;
    for (std::size_t n = 0; n < ticks.size() && silentAt == 0; ++n)
        if (watch.Silent(ticks[n]))
            silentAt = static_cast<int>(n) + 1;
    EXPECT_EQ(silentAt, GetParam().silentAt);
}

constexpr int kLimit = SilenceWatch::kSilentTicks;

INSTANTIATE_TEST_SUITE_P(
    Bytes, Silence,
    ::testing::Values(
        SilenceCase{"NoByteAtAll", Ticks(kLimit + 5, 100), kLimit + 1},
        SilenceCase{"NoByteForJustTheLimit", Then(Ticks(kLimit, 100), {110}), 0},
        SilenceCase{
            "AReplyEverySecond",
            Then(Then(Ticks(10, 100), Ticks(10, 120)), Then(Ticks(10, 140), Ticks(10, 160))), 0},
        // The last byte came at tick 6.
        SilenceCase{"RepliesThatStop", Then(Ticks(5, 130), Ticks(kLimit + 5, 150)), 6 + kLimit + 1},
        // The engine's count begins anew with a new connection: any change is a byte heard.
        SilenceCase{"ACountThatBeganAnew", Then(Ticks(kLimit, 100), Ticks(kLimit, 3)), 0}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
