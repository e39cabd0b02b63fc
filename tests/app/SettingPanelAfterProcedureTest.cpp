// After a procedure the main window's Setting panel shows what the instrument holds, read back
// from it once the settings the procedure found were sent back: a START from the panel tests at
// the voltage and for the time the panel shows.
#include "engine/SendKinds.h"
#include "support/ProcedureText.h"
#include "support/ProcedureWindowOnSimulator.h"
#include "support/Screenshots.h"
#include "ui/ControlIds.h"

#include <QAbstractButton>
#include <QLineEdit>

#include <algorithm>

namespace {

// The place of the last line of `lines` that starts with `start`; -1 when none does.
std::ptrdiff_t LastStarting(const std::vector<std::string>& lines, const std::string& start) {
    const auto found = std::find_if(lines.rbegin(), lines.rend(), [&](const std::string& line) {
        return line.starts_with(start);
    });
    return found == lines.rend() ? -1 : std::distance(found, lines.rend()) - 1;
}

using SettingPanelAfterProcedureTest = ProcedureWindowOnSimulator;

TEST_F(SettingPanelAfterProcedureTest, ShowsTheSettingsReadBackFromTheInstrument) {
    // The instrument holds 500 V (its own) and a measure time of 600 s set from the panel.
    dlg.Item<QLineEdit>(IDC_EDIT_MEASURE_TIME)->setText("600");
    dlg.Item<QAbstractButton>(IDC_BUTTON_MSET)->click();
    ASSERT_TRUE(RunEventsUntil([&] { return Received(":MTIMER 600.00") == 1; }, kLimitMs));
    ASSERT_EQ(dlg.GetDlgItemText(IDC_COMBO_VOLTAGE), "500");

    Choose(ProcedureText("one", {{"U-E", 250, "3s"}}));
    ASSERT_TRUE(window->Start());
    ASSERT_TRUE(RunEventsUntil([&] { return dlg.m_strState == "Test"; }, kLimitMs));
    EXPECT_EQ(dlg.GetDlgItemText(IDC_COMBO_VOLTAGE), "250");
    ASSERT_TRUE(RunEventsUntil([&] { return !window->Running(); }, kLimitMs));
    EXPECT_EQ(window->Runner()->End(), ProcedureEnd::Completed);
    // The read-back, over once its last query is answered.
    ASSERT_TRUE(RunEventsUntil(
        [&] {
            const std::vector<std::string> lines = ReceivedLines(log);
            return LastStarting(lines, ":HEADER?") > LastStarting(lines, ":MTIMER ") &&
                   dlg.m_nReadbackStep >= ReadbackStep::Over && dlg.m_bReplyDone;
        },
        kLimitMs));

    const std::vector<std::string> received = ReceivedLines(log);
    // What was sent back, then read back after it.
    EXPECT_GT(LastStarting(received, ":VOLTAGE 500"), LastStarting(received, ":VOLTAGE 250"));
    EXPECT_GT(LastStarting(received, ":MTIMER 600"), LastStarting(received, ":MTIMER 3"));
    EXPECT_GT(LastStarting(received, ":VOLTAGE?"), LastStarting(received, ":VOLTAGE 500"));
    EXPECT_GT(LastStarting(received, ":MTIMER?"), LastStarting(received, ":MTIMER 600"));
    EXPECT_EQ(dlg.GetDlgItemText(IDC_COMBO_VOLTAGE), "500");
    EXPECT_EQ(dlg.GetDlgItemText(IDC_EDIT_MEASURE_TIME), "600");
    EXPECT_EQ(dlg.m_strVoltage, "500");
    EXPECT_EQ(dlg.m_strMeasureTime, "600");
    EXPECT_TRUE(services.messages.empty());
    dlg.grab().save(ScreenshotDir() + "/setting-panel-after-procedure.png");
}

} // namespace
