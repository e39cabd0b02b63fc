/*
 * Drives the dialog through measurement runs against a simulator process, pumping real timer
 * events until a condition holds or a timeout in milliseconds runs out. The tests connect first,
 * since that sets the measure time, then choose polling, then press start. Results are read from
 * the dialog's own members and its control states: the record text, the state, the voltage, the
 * elapsed time and which buttons are enabled.
 */
#include "app/KestoDlg.h"
#include "engine/SendKinds.h"
#include "support/FakeServices.h"
#include "support/SimulatorProcess.h"
#include "ui/ControlIds.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>

namespace {

// Whole measurement runs against the simulator, with the real 100 ms timer.
class MeasurementTest : public ::testing::Test {
protected:
    void SetUp() override { dlg.Create(); }

    // Opens the line, waits for the read-back chain and sets the instrument's measure time.
    void Connect(const SimulatorProcess& simulator, const char* measureTime) {
        dlg.m_strPort = simulator.Link();
        dlg.OnButtonOpen();
        ASSERT_TRUE(
            RunEventsUntil([&] { return dlg.m_nReadbackStep >= ReadbackStep::Over; }, 10000));
        ASSERT_EQ(dlg.m_strDataOut, "OFF");
        dlg.m_strMeasureTime = measureTime;
        // Puts the member's new text into its control first, so that a handler which reads the
        // controls back finds this value and not the old one.
        dlg.UpdateData(false);
        dlg.OnButtonMset();
    }
    void EnablePolling(int interval) {
        dlg.OnCheckIntervalEnable();
        ASSERT_EQ(dlg.m_bIntervalEnable, 1);
        dlg.m_nInterval = interval;
        dlg.UpdateData(false);
    }
    std::vector<std::string> Records() const {
        std::vector<std::string> lines;
        // Splitting at the line feed leaves the carriage return on each record, which is why the
        // layout pattern below ends in one.
        std::istringstream text(dlg.m_strTestText);
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        return lines;
    }

    // Declared before the dialog, so the services are built first and outlive it.
    FakeServices services;
    CKestoDlg dlg;
};

TEST_F(MeasurementTest, RunListsNumberedRecordsAndEndsByItself) {
    SimulatorProcess simulator({"--speed", "4"});
    Connect(simulator, "24");
    EnablePolling(1);
    dlg.OnButtonStart();
    // The run begins once the state read before it says the instrument is stopped.
    ASSERT_TRUE(RunEventsUntil([&] { return dlg.m_bMeasuring != 0; }, 5000));
    EXPECT_FALSE(dlg.IsControlEnabled(IDC_BUTTON_START));
    EXPECT_FALSE(dlg.IsControlEnabled(IDC_COMBO_VOLTAGE));

    // The state and voltage of a running test are gone by its end (\"Stop\" and \"----\"), so they
    // are gathered each time the wait checks its condition.
    std::set<std::string> states;
    std::set<std::string> voltages;
    ASSERT_TRUE(RunEventsUntil(
        [&] {
            states.insert(dlg.m_strState);
            voltages.insert(dlg.m_strVMonitor);
            return !dlg.m_bMeasuring;
        },
        30000));

    EXPECT_TRUE(states.count("Test"));
    EXPECT_TRUE(std::any_of(voltages.begin(), voltages.end(), [](const std::string& v) {
        return std::regex_match(v, std::regex(R"(\d+\.\d)")) && v != "0.0";
    }));
    const std::vector<std::string> records = Records();
    ASSERT_GE(records.size(), 3u);
    // The number takes one digit after four spaces, so the pattern holds for records 1 to 9; a
    // tenth would not match it.
    const std::regex layout(R"( {4}(\d),210703,09:05:07,\d\.\d{3,}E\+\d\d\r)");
    for (size_t i = 0; i < records.size(); ++i) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(records[i], match, layout)) << records[i];
        EXPECT_EQ(match[1], std::to_string(i + 1));
    }
    EXPECT_EQ(dlg.m_strState, "Stop");
    EXPECT_EQ(dlg.m_strVMonitor, "----");
    EXPECT_TRUE(std::regex_match(dlg.m_strElapsed, std::regex(R"(\d+\.\d)")));
    EXPECT_TRUE(dlg.IsControlEnabled(IDC_BUTTON_START));
    EXPECT_TRUE(dlg.IsControlEnabled(IDC_COMBO_VOLTAGE));
    EXPECT_TRUE(dlg.IsControlEnabled(IDC_BUTTON_SAVE));
    EXPECT_TRUE(services.messages.empty());
}

TEST_F(MeasurementTest, StopEndsAContinuousRun) {
    SimulatorProcess simulator({"--speed", "4"});
    Connect(simulator, "0");
    EnablePolling(1);
    dlg.OnButtonStart();
    // Two records show that the run is really under way before stop is pressed.
    ASSERT_TRUE(RunEventsUntil([&] { return Records().size() >= 2; }, 20000));
    dlg.OnButtonStop();
    // The run does not count as over when the button handler returns, so the end is waited for.
    ASSERT_TRUE(RunEventsUntil([&] { return !dlg.m_bMeasuring; }, 20000));
    EXPECT_EQ(dlg.m_strState, "Stop");
    EXPECT_TRUE(dlg.IsControlEnabled(IDC_BUTTON_START));
    EXPECT_GE(Records().size(), 2u);
}

TEST_F(MeasurementTest, PollingOffMakesNoRecords) {
    SimulatorProcess simulator({"--speed", "4"});
    Connect(simulator, "8");
    dlg.OnButtonStart();
    ASSERT_TRUE(RunEventsUntil([&] { return !dlg.m_bMeasuring; }, 30000));
    EXPECT_EQ(dlg.m_nRecordCount, 0);
    EXPECT_TRUE(dlg.m_strTestText.empty());
}

} // namespace
