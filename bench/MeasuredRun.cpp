#include "bench/MeasuredRun.h"

#include "engine/SendKinds.h"
#include "bench/BenchSupport.h"
#include "ui/ControlIds.h"

#include <QCoreApplication>
#include <algorithm>

namespace bench {

namespace {

constexpr sim::Millis kTickPeriod{100}; // the period of the controller's timer 1
constexpr int kMostReadbackTicks = 100;

} // namespace

MeasuredRun::MeasuredRun() {
    m_dlg.Create();
    m_dlg.show();
}

bool MeasuredRun::Start(std::string& why) {
    m_dlg.m_strPort = m_instrument.Port();
    m_dlg.OnButtonOpen();
    if (!m_dlg.m_pCom->IsOpen()) {
        why = "the port did not open";
        return false;
    }
    // Ticks come from here only: the real timer would add ticks the replay does not expect.
    m_dlg.KillTimer(CKestoDlg::kReceiveTimer);
    for (int n = 0; n < kMostReadbackTicks && m_dlg.m_nReadbackStep < ReadbackStep::Over; ++n)
        Tick();
    if (m_dlg.m_strDeviceId.empty() || m_dlg.m_nReadbackStep < ReadbackStep::Over) {
        why = "the instrument was not identified and read back";
        return false;
    }

    std::string endless = ":MTIMER 0";
    m_dlg.m_engine.SendCommand(endless, SendKind::Cycle);
    m_dlg.CheckDlgButton(IDC_CHECK_INTERVAL_ENABLE, 1);
    m_dlg.SetDlgItemText(IDC_EDIT_INTERVAL, "1");
    Exchange();
    m_dlg.OnButtonStart();
    Exchange();
    // The tick that reads the stop state asked before the start, and sends the start command.
    Tick();
    // From here on the reply of each record's query is taken on the tenth tick after the query:
    // after 1 + 10 n ticks the Test panel holds n records.
    Tick();
    m_ticksSinceStart = 0;
    return true;
}

TickCost MeasuredRun::Tick() {
    TickCost cost{};
    const std::int64_t start = ThreadCpuNanos();
    QCoreApplication::processEvents();
    const std::int64_t eventsDone = ThreadCpuNanos();
    const std::size_t textBefore = m_dlg.m_strTestText.size();
    m_dlg.OnTimer(CKestoDlg::kReceiveTimer);
    const std::int64_t tickDone = ThreadCpuNanos();
    cost.eventNanos = eventsDone - start;
    cost.tickNanos = tickDone - eventsDone;
    cost.addedRecord = m_dlg.m_strTestText.size() != textBefore;
    m_now += kTickPeriod;
    ++m_ticksSinceStart;
    Exchange();
    return cost;
}

void MeasuredRun::GrowTo(long records) {
    while (Records() < records)
        Tick();
}

void MeasuredRun::Settle() {
    QCoreApplication::processEvents();
}

bool MeasuredRun::Consistent(std::string& why) const {
    const auto lines = std::count(m_dlg.m_strTestText.begin(), m_dlg.m_strTestText.end(), '\n');
    if (lines == Records() && m_dlg.m_nRecordCount == Records() && m_dlg.m_bMeasuring)
        return true;
    why = "the run did not take every record (" + std::to_string(lines) + " lines for " +
          std::to_string(Records()) + " records)";
    return false;
}

} // namespace bench
