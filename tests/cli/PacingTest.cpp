// The window and kesto-cli make the same run against two simulators: what each simulator received
// must be the same commands in the same order, at the same pace.
#include "CliProcess.h"
#include "app/KestoDlg.h"
#include "engine/SendKinds.h"
#include "support/FakeServices.h"
#include "support/SimulatorLog.h"
#include "support/SimulatorProcess.h"
#include "support/TempDir.h"
#include "ui/ControlIds.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Both stop the run on the tick after 12 s, once the result asked at 12 s is in.
constexpr int kRunTicks = 120;

std::vector<std::string> Texts(const std::vector<StampedLine>& lines) {
    std::vector<std::string> texts;
    for (const StampedLine& line : lines)
        texts.push_back(line.text);
    return texts;
}

std::size_t IndexOf(const std::vector<StampedLine>& lines, const std::string& text) {
    return static_cast<std::size_t>(
        std::find_if(lines.begin(), lines.end(),
                     [&](const StampedLine& line) { return line.text == text; }) -
        lines.begin());
}

long long Median(std::vector<long long> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// How far each of the lines [from, to) of one log is from its counterpart in the other, in ms,
// once the two are lined up: each time is taken from the first line of the range, and what the
// two ranges differ by in the middle is taken off (a tick that came late at the start would
// otherwise shift every line after it).
std::vector<long long> PaceDifferences(const std::vector<StampedLine>& a,
                                       const std::vector<StampedLine>& b, std::size_t from,
                                       std::size_t to) {
    std::vector<long long> shifts;
    for (std::size_t n = from; n < to; ++n)
        shifts.push_back((a[n].ms - a[from].ms) - (b[n].ms - b[from].ms));
    const long long middle = Median(shifts);
    for (long long& shift : shifts)
        shift = std::llabs(shift - middle);
    return shifts;
}

// The window: OPEN, the read-back, the two settings picked on ticks of their own as kesto-cli
// sends them, Enable and START, then STOP at the tick kesto-cli stops at.
void RunInTheWindow(const SimulatorProcess& instrument, const std::string& journalFolder) {
    FakeServices services;
    CKestoDlg dlg;
    dlg.Create();
    dlg.m_pRuns->SetJournalFolder(journalFolder);
    dlg.m_strPort = instrument.Link();
    dlg.UpdateData(false);
    dlg.OnButtonOpen();
    int ticksAfterReadBack = 0;
    ASSERT_TRUE(RunEventsUntil(
        [&] {
            if (dlg.m_nReadbackStep >= ReadbackStep::Over && dlg.m_bReplyDone)
                ++ticksAfterReadBack;
            return ticksAfterReadBack > 0;
        },
        20000));
    const auto nextTick = [&] {
        const int step = dlg.m_nReadbackStep;
        ASSERT_TRUE(RunEventsUntil([&] { return dlg.m_nReadbackStep != step; }, 2000));
    };
    nextTick();
    auto* voltage = dlg.Item<QComboBox>(IDC_COMBO_VOLTAGE);
    const int item = voltage->findText("250", Qt::MatchExactly);
    ASSERT_GE(item, 0);
    voltage->setCurrentIndex(item);
    emit voltage->activated(item);
    nextTick();
    dlg.Item<QLineEdit>(IDC_EDIT_MEASURE_TIME)->setText("0");
    dlg.Item<QAbstractButton>(IDC_BUTTON_MSET)->click();
    // START follows on the same tick, as kesto-cli starts once its last setting is sent.
    dlg.m_bIntervalEnable = 1;
    dlg.UpdateData(false);
    dlg.OnButtonStart();
    ASSERT_TRUE(RunEventsUntil([&] { return dlg.m_nTicks > kRunTicks; }, 30000));
    dlg.OnButtonStop();
    ASSERT_TRUE(RunEventsUntil([&] { return !dlg.m_bMeasuring; }, 10000));
    EXPECT_TRUE(services.messages.empty());
}

TEST(WindowAndCliPacing, TheSameRunSendsTheSameCommandsAtTheSamePace) {
    TempDir dir;
    const std::string windowLog = (dir.path() / "window.log").string();
    const std::string cliLog = (dir.path() / "cli.log").string();
    {
        // The two runs go on at once, each on an instrument of its own: each pace is measured
        // against its own log.
        SimulatorProcess forTheWindow({"--log", windowLog});
        SimulatorProcess forTheCli({"--log", cliLog});
        CliProcess cli({"run", "--port", forTheCli.Link(), "--set", "voltage=250", "--set",
                        "measure-time=0", "--interval", "1", "--duration", "12s"},
                       dir.path().string());
        RunInTheWindow(forTheWindow, (dir.path() / "window-runs").string());
        ASSERT_EQ(cli.Wait(60000), 0) << cli.Err();
        if (HasFatalFailure())
            return;
    }
    const std::vector<StampedLine> window = StampedLines(windowLog);
    std::vector<StampedLine> cli = StampedLines(cliLog);
    // kesto-cli reads the state before it sends its settings, so that none goes to an
    // instrument that is testing (the window's operator has the state in view). Apart from
    // that query, the two send the same.
    const std::size_t firstCliSetting = IndexOf(cli, ":VOLTAGE 250");
    ASSERT_GT(firstCliSetting, 0u);
    ASSERT_LT(firstCliSetting, cli.size());
    ASSERT_EQ(cli[firstCliSetting - 1].text, ":STATE?");
    cli.erase(cli.begin() + static_cast<std::ptrdiff_t>(firstCliSetting) - 1);

    // Up to the stop command, line for line; after it, the polls that wait for the stop state.
    const std::size_t stop = IndexOf(window, ":STOP");
    ASSERT_LT(stop, window.size());
    ASSERT_EQ(IndexOf(cli, ":STOP"), stop);
    const std::vector<std::string> windowTexts = Texts(window), cliTexts = Texts(cli);
    EXPECT_TRUE(std::equal(windowTexts.begin(), windowTexts.begin() + stop + 1, cliTexts.begin()));
    for (std::size_t n = stop + 1; n < std::min(window.size(), cli.size()); ++n)
        EXPECT_EQ(windowTexts[n], cliTexts[n]) << n;

    // The pace: the read-back from the identity query on, the run from START on. Most lines
    // within a few milliseconds of their counterparts, nearly all within half a tick; a busy
    // machine may hold a tick back now and then.
    const std::size_t firstSetting = IndexOf(window, ":VOLTAGE 250");
    const std::size_t start = IndexOf(window, ":START");
    ASSERT_LT(start, stop);
    ASSERT_EQ(IndexOf(cli, ":START"), start);
    for (const auto& [from, to] : {std::pair{std::size_t{0}, firstSetting}, {start, stop + 1}}) {
        std::string both;
        for (std::size_t n = from; n < to; ++n)
            both += std::to_string(window[n].ms - window[from].ms) + " " +
                    std::to_string(cli[n].ms - cli[from].ms) + " " + window[n].text + "\n";
        SCOPED_TRACE("ms from " + window[from].text + " in the window, from kesto-cli:\n" + both);
        const std::vector<long long> differences = PaceDifferences(window, cli, from, to);
        EXPECT_LE(Median(differences), 20);
        const auto far = std::count_if(differences.begin(), differences.end(),
                                       [](long long difference) { return difference > 50; });
        EXPECT_LE(far * 10, static_cast<long>(differences.size()));
    }
    // START to STOP spans the same twelve seconds and a tick.
    EXPECT_NEAR(window[stop].ms - window[start].ms, 12100, 150);
    EXPECT_NEAR(cli[stop].ms - cli[start].ms, 12100, 150);
}

} // namespace
