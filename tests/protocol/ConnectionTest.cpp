/*
 * Runs the whole dialog against a simulator process: opening the port, identifying the instrument,
 * reading its settings back and closing again. The dialog's timer walks m_nReadbackStep through
 * the queries, so the tests pump events until that counter is over or a message turns up in
 * services. The simulator's options choose the trouble: split replies, silence or a wrong
 * identity. The checks then look at the dialog's members, its controls and whether the port is
 * still open.
 */
#include "app/KestoDlg.h"
#include "engine/SendKinds.h"
#include "support/FakeServices.h"
#include "support/SimulatorProcess.h"
#include "ui/ControlIds.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// The controller with its real 100 ms timer against the simulator on a pseudo-terminal.
class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override { dlg.Create(); }
    // A failed ASSERT in here leaves only this helper; the calling test goes on to its own wait
    // and checks.
    void Open(const SimulatorProcess& simulator) {
        dlg.m_strPort = simulator.Link();
        dlg.OnButtonOpen();
        ASSERT_TRUE(dlg.m_pCom->IsOpen());
    }
    // The read-back chain is over once its step counter passes the last query.
    bool ReadbackOver() const { return dlg.m_nReadbackStep >= ReadbackStep::Over; }

    // Declared before dlg, so it is built first and destroyed last and is there for the dialog's
    // whole life.
    FakeServices services;
    CKestoDlg dlg;
};

TEST_F(ConnectionTest, OpenIdentifiesTheSimulatorAndReadsEverySettingBack) {
    SimulatorProcess simulator;
    Open(simulator);
    ASSERT_TRUE(RunEventsUntil([&] { return ReadbackOver(); }, 10000));
    EXPECT_TRUE(services.messages.empty());
    EXPECT_EQ(dlg.m_strDeviceId, "ST5520_000123");
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test and leaves the rest of the reply open.
    EXPECT_EQ(dlg.m_strInformation.rfind("TELKOR,ST5520,000123,", 0), 0u);
    EXPECT_FALSE(dlg.IsControlEnabled(IDC_COMBO_PORT));
    EXPECT_FALSE(dlg.IsControlEnabled(IDC_COMBO_RATE));
    EXPECT_FALSE(dlg.IsControlEnabled(IDC_BUTTON_OPEN));
    const std::pair<const std::string*, const char*> settings[] = {
        {&dlg.m_strDataOut, "OFF"},      {&dlg.m_strVoltage, "500"},
        {&dlg.m_strRange, "AUTO"},       {&dlg.m_strDarPiIrt, "OFF"},
        {&dlg.m_strMeaMode, "CONTINUE"}, {&dlg.m_strAlarmMode, "OFF"},
        {&dlg.m_strSpeed, "SLOW"},       {&dlg.m_strShort, "OFF"},
        {&dlg.m_strKeyBeep, "ON"},       {&dlg.m_strKeyLock, "OFF"},
        {&dlg.m_strDouble, "OFF"},       {&dlg.m_strSwMode, "CONTINUE"},
        {&dlg.m_strExTest, "SLOW"},      {&dlg.m_strInterLock, "OFF"},
        {&dlg.m_strAnalog, "FULL"},      {&dlg.m_strUpper, "0.0"},
        {&dlg.m_strLower, "10.00"},      {&dlg.m_strMeasureTime, "60.00"},
        {&dlg.m_strDelayTime, "0.00"},   {&dlg.m_strShortTime, "0.00"},
    };
    for (const auto& [member, expected] : settings)
        EXPECT_EQ(*member, expected);
    EXPECT_EQ(dlg.m_bHeader, 0);
    // The box is checked besides the member, since a value could be parsed and still not be shown.
    EXPECT_EQ(dlg.GetDlgItemText(IDC_EDIT_LOWER), "10.00");
}

TEST_F(ConnectionTest, HeadersOnStillLandTheValues) {
    SimulatorProcess simulator;
    Open(simulator);
    ASSERT_TRUE(RunEventsUntil([&] { return ReadbackOver(); }, 10000));
    std::string headerOn = ":HEADER ON";
    dlg.m_engine.SendCommand(headerOn, SendKind::Operator);
    dlg.OnButtonOpen(); // the port stays open; identification starts over
    // This wait has a meaning only because opening again takes the step counter back below Over;
    // otherwise the first chain would satisfy it at once.
    ASSERT_TRUE(RunEventsUntil([&] { return ReadbackOver(); }, 10000));
    EXPECT_TRUE(services.messages.empty());
    EXPECT_EQ(dlg.m_strDeviceId, "ST5520_000123");
    EXPECT_EQ(dlg.m_strVoltage, "500");
    EXPECT_EQ(dlg.m_strRange, "AUTO");
    EXPECT_EQ(dlg.m_strLower, "10.00");
    // The first chain reads this setting as 0, so a 1 can only come from the second one, with
    // headers in the replies.
    EXPECT_EQ(dlg.m_bHeader, 1);
}

TEST_F(ConnectionTest, SplitRepliesMakeTheChainSkipStepsInOrder) {
    // The process id in the name keeps test processes that run at the same time from writing to
    // the same log.
    const std::string log = ::testing::TempDir() + "kesto-split-" + std::to_string(getpid());
    SimulatorProcess simulator({"--split", "--log", log});
    Open(simulator);
    ASSERT_TRUE(RunEventsUntil([&] { return ReadbackOver(); }, 10000));
    // The condition is never true, so events are pumped for the full time and the result is of no
    // interest.
    RunEventsUntil([] { return false; }, 400); // let the last replies come in
    simulator.Stop();
    // The identity reply ended after the tick that judges it: neither accepted nor refused.
    EXPECT_TRUE(services.messages.empty());
    EXPECT_TRUE(dlg.m_pCom->IsOpen());
    EXPECT_TRUE(dlg.m_strDeviceId.empty());
    EXPECT_TRUE(dlg.IsControlEnabled(IDC_BUTTON_OPEN));

    std::ifstream received(log);
    std::string text((std::istreambuf_iterator<char>(received)), {});
    std::remove(log.c_str());
    const char* chain[] = {"*IDN?",    ":OUT?",     ":VOLTAGE?", ":RANGE?",  ":DPI?",   ":MODE?",
                           ":ALARM?",  ":SPEED?",   ":SHORT?",   ":BEEPER?", ":KLOCK?", ":DOUBLE?",
                           ":SWITCH?", ":TSIGNAL?", ":ILOCK?",   ":ANALOG?", ":UPPER?", ":LOWER?",
                           ":MTIMER?", ":DTIMER?",  ":STIMER?",  ":HEADER?"};
    size_t position = 0;
    int sent = 0;
    for (const char* query : chain) {
        // The line end makes sure that a complete query is matched. The search starts at the last
        // query found, so one that is missing after that point is passed over without being
        // counted.
        const size_t found = text.find(std::string(query) + "\n", position);
        if (found == std::string::npos)
            continue;
        ++sent;
        position = found; // queries that went out did so in the chain's order
    }
    // The chain has 22 queries. Fewer than that must have gone out, or nothing was skipped, and at
    // least three, or the chain did not go on after the identity query.
    EXPECT_GE(sent, 3);
    EXPECT_LT(sent, 22);
}

TEST_F(ConnectionTest, SilentInstrumentIsDroppedByTheWatchdog) {
    SimulatorProcess simulator({"--silent"});
    Open(simulator);
    ASSERT_TRUE(RunEventsUntil([&] { return !services.messages.empty(); }, 10000));
    // The text says that there is no response and asks for a check of the baud rate, the cable and
    // its wiring, which should be crossed. It is compared byte for byte.
    EXPECT_EQ(services.messages[0], "无响应，检查波特率设置和电缆连接和配置，请使用交叉线!");
    EXPECT_FALSE(dlg.m_pCom->IsOpen());
    EXPECT_FALSE(dlg.IsTimerRunning(1));
    EXPECT_EQ(dlg.m_nReadbackStep, ReadbackStep::Opened);
}

TEST_F(ConnectionTest, WrongIdentityIsRefused) {
    SimulatorProcess simulator({"--wrong-identity"});
    Open(simulator);
    ASSERT_TRUE(RunEventsUntil([&] { return !services.messages.empty(); }, 10000));
    EXPECT_EQ(services.messages[0], "返回错误，检查波特率设置和电缆连接!");
    EXPECT_FALSE(dlg.m_pCom->IsOpen());
    EXPECT_TRUE(dlg.IsControlEnabled(IDC_COMBO_PORT));
    EXPECT_TRUE(dlg.m_strDeviceId.empty());
}

TEST_F(ConnectionTest, CloseThenOpenAgainWorks) {
    SimulatorProcess simulator;
    Open(simulator);
    ASSERT_TRUE(RunEventsUntil([&] { return ReadbackOver(); }, 10000));
    dlg.OnButtonClose();
    // Closing empties the member, so the 500 further down must have been read back on the second
    // connection.
    EXPECT_EQ(dlg.m_strVoltage, "");
    Open(simulator);
    ASSERT_TRUE(RunEventsUntil([&] { return ReadbackOver(); }, 10000));
    EXPECT_EQ(dlg.m_strVoltage, "500");
    EXPECT_TRUE(services.messages.empty());
}

} // namespace
