/*
 * Replays a measurement on one engine without real timers. Start opens the port, ticks through the
 * readback, then sends the cycle and start commands; from then on Tick handles pending events,
 * fires the receive timer by hand, steps the clock and lets the instrument answer. The engine's
 * timer requests only set flags in m_timers, which Tick consults. Records() is derived from the
 * ticks alone, so Consistent can hold it against what the engine kept.
 */
#include "bench/EngineRun.h"

#include "engine/SendKinds.h"

#include <QCoreApplication>
#include <algorithm>

namespace bench {

namespace {

constexpr sim::Millis kTickPeriod{InstrumentEngine::kReceivePeriodMs};
constexpr int kMostReadbackTicks = 100;

} // namespace

EngineRun::EngineRun(const std::string& journalFolder) {
    m_state.m_pRuns->SetJournalFolder(journalFolder);
    // As kesto-cli has it: a lost line ends the command instead of being watched for.
    m_state.m_bReconnect = false;
}

EngineRun::~EngineRun() {
    // Done in the body, while the state, the timer flags and the instrument still exist and this
    // class's host overrides still apply.
    m_engine.Shutdown();
}

bool EngineRun::Start(std::string& why) {
    m_state.m_strPort = m_instrument.Port();
    if (!m_engine.OpenConnection()) {
        why = "the port did not open";
        return false;
    }
    for (int n = 0;
         n < kMostReadbackTicks && !m_dropped && m_state.m_nReadbackStep < ReadbackStep::Over; ++n)
        Tick();
    if (m_dropped || m_state.m_strDeviceId.empty() ||
        m_state.m_nReadbackStep < ReadbackStep::Over) {
        why = "the instrument was not identified and read back";
        return false;
    }

    std::string endless = ":MTIMER 0";
    m_engine.SendCommand(endless, SendKind::Cycle);
    m_state.m_nInterval = 1;
    m_state.m_bIntervalEnable = 1;
    Exchange();
    m_engine.StartRun();
    Exchange();
    // The tick that reads the stop state asked before the start, and sends the start command.
    Tick();
    // From here on the reply of each record's query is taken on the tenth tick after the query:
    // after 1 + 10 n ticks the run holds n records.
    Tick();
    m_ticksSinceStart = 0;
    return true;
}

TickCost EngineRun::Tick() {
    TickCost cost{};
    const std::int64_t start = ThreadCpuNanos();
    QCoreApplication::processEvents();
    const std::int64_t eventsDone = ThreadCpuNanos();
    // Taken after the events were handled, so addedRecord tells of text added by the receive tick
    // alone.
    const std::size_t textBefore = m_state.m_strTestText.size();
    if (m_timers[InstrumentEngine::kReceiveTimer])
        m_engine.OnTimer(InstrumentEngine::kReceiveTimer);
    const std::int64_t tickDone = ThreadCpuNanos();
    cost.eventNanos = eventsDone - start;
    cost.tickNanos = tickDone - eventsDone;
    cost.addedRecord = m_state.m_strTestText.size() != textBefore;
    m_now += kTickPeriod;
    ++m_ticksSinceStart;
    // Comes after the clock step and outside both timings: the instrument's own work is not
    // charged to the engine, and its answer waits for the next tick.
    Exchange();
    return cost;
}

void EngineRun::GrowTo(long records) {
    // A dropped line ends the growth early; Consistent then reports it. From 0 to 3 records takes
    // 30 ticks.
    while (Records() < records && !m_dropped)
        Tick();
}

void EngineRun::Settle() {
    QCoreApplication::processEvents();
}

bool EngineRun::Consistent(std::string& why) const {
    // One line of text stands for one record, so the newlines, the stored run and the engine's
    // counter must all give the same number.
    const auto lines = std::count(m_state.m_strTestText.begin(), m_state.m_strTestText.end(), '\n');
    const std::vector<Run>& runs = m_state.m_pRuns->Runs();
    const auto kept = runs.empty() ? 0 : static_cast<long>(runs.back().records.size());
    if (!m_dropped && lines == Records() && kept == Records() &&
        m_state.m_nRecordCount == Records() && m_state.m_bMeasuring)
        return true;
    why = "the run did not take every record (" + std::to_string(lines) + " lines and " +
          std::to_string(kept) + " records kept for " + std::to_string(Records()) + " records)";
    return false;
}

void EngineRun::StartTimer(int id, int) {
    // at() throws for an id outside the four slots instead of writing past them.
    m_timers.at(static_cast<std::size_t>(id)) = true;
}

void EngineRun::StopTimer(int id) {
    m_timers.at(static_cast<std::size_t>(id)) = false;
}

bool EngineRun::TimerRunning(int id) const {
    return m_timers.at(static_cast<std::size_t>(id));
}

} // namespace bench
