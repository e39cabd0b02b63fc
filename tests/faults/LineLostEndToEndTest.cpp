// A line lost in the middle of a run, end to end: the simulator or a socat link as real
// processes, the controller on its real timers and event loop.
#include "LineLostMessage.h"
#include "app/KestoDlg.h"
#include "engine/SendKinds.h"
#include "support/FakeServices.h"
#include "support/SimulatorProcess.h"
#include "support/SocketActivations.h"
#include "support/TempDir.h"
#include "ui/ControlIds.h"

#include <QCoreApplication>
#include <QEvent>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::string kWaiting = "Connection Lost, Waiting To Reconnect!";
constexpr int kLimitMs = 30000; // generous: the machine may be busy

// The controller, counting the ticks its real timers deliver.
class TickCountingDlg : public CKestoDlg {
public:
    void OnTimer(int id) override {
        ++ticks[id];
        CKestoDlg::OnTimer(id);
    }
    std::map<int, int> ticks;
};

// The numbers of the record lines, in order.
std::vector<int> RecordNumbers(const std::string& text) {
    std::vector<int> numbers;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        numbers.push_back(std::atoi(line.c_str()));
    return numbers;
}

std::string FileText(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// socat joining two pseudo-terminals, each with a link: a serial-over-network bridge in small.
class SocatLink {
public:
    SocatLink() : near(UniqueLink()), far(UniqueLink()) {
        m_pid = ::fork();
        if (m_pid == 0) {
            ::execlp("socat", "socat", ("pty,raw,echo=0,link=" + near).c_str(),
                     ("pty,raw,echo=0,link=" + far).c_str(), nullptr);
            ::_exit(127);
        }
        RunEventsUntil([&] { return Exists(near) && Exists(far); }, kLimitMs);
    }
    ~SocatLink() { Kill(); }
    void Kill() {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        ::unlink(near.c_str());
        ::unlink(far.c_str());
    }
    const std::string near;
    const std::string far;

private:
    int m_pid = -1;
};

class LineLostEndToEnd : public ::testing::Test {
protected:
    void SetUp() override { dlg.Create(); }

    bool ReadBack() const {
        return dlg.m_nReadbackStep >= ReadbackStep::Over && !dlg.m_strDeviceId.empty();
    }

    // OPEN as the operator does, and the whole read-back on the real timer.
    void Open(const std::string& port) {
        const size_t messages = services.messages.size();
        dlg.m_strPort = port;
        dlg.OnButtonOpen();
        ASSERT_TRUE(dlg.m_pCom->IsOpen());
        ASSERT_TRUE(RunEventsUntil([&] { return ReadBack(); }, kLimitMs));
        ASSERT_EQ(services.messages.size(), messages) << services.messages.back();
    }

    // START with interval polling, then the events until the connection has gone.
    void RunUntilLost() {
        dlg.m_bIntervalEnable = 1;
        dlg.UpdateData(false);
        dlg.OnButtonStart();
        ASSERT_TRUE(RunEventsUntil([&] { return !services.messages.empty(); }, kLimitMs));
    }

    // What a lost line must leave: one message, the run ended with its records, the line closed
    // and quiet, and the controls to open it again at hand.
    void ExpectEndedCleanly(int fewestRecords) {
        const std::string records = dlg.m_strTestText;
        SocketActivations activations;
        RunEventsUntil([] { return false; }, 1000); // ten ticks' worth
        EXPECT_EQ(services.messages, std::vector<std::string>{kLineLost});
        EXPECT_LT(activations.count, 10);
        EXPECT_FALSE(dlg.m_pCom->IsOpen());
        EXPECT_FALSE(dlg.IsTimerRunning(CKestoDlg::kReceiveTimer));
        EXPECT_EQ(dlg.m_bMeasuring, 0);
        EXPECT_EQ(dlg.GetDlgItemText(IDC_EDIT_STATE), "Stop");
        EXPECT_NE(dlg.GetDlgItemText(IDC_EDIT_ELAPSED), "0.0");
        for (const int id : {IDC_COMBO_PORT, IDC_COMBO_RATE, IDC_BUTTON_OPEN, IDC_BUTTON_START,
                             IDC_COMBO_VOLTAGE, IDC_BUTTON_SAVE})
            EXPECT_TRUE(dlg.IsControlEnabled(id)) << "control " << id;
        EXPECT_EQ(dlg.m_strTestText, records);
        EXPECT_EQ(dlg.GetDlgItemText(IDC_EDIT_TEST), records + "\r\n");
        // Numbered without a gap: no number was spent on a poll into the dead line.
        const std::vector<int> numbers = RecordNumbers(records);
        ASSERT_GE(static_cast<int>(numbers.size()), fewestRecords) << records;
        for (size_t n = 0; n < numbers.size(); ++n)
            EXPECT_EQ(numbers[n], static_cast<int>(n) + 1) << records;
        EXPECT_EQ(dlg.m_nRecordCount, static_cast<int>(numbers.size()));
    }

    FakeServices services;
    TickCountingDlg dlg;
    TempDir dir;
};

TEST_F(LineLostEndToEnd, SimulatorHangsUpAndComesBackOnTheSameLink) {
    const std::string link = UniqueLink();
    {
        SimulatorProcess first({"--hangup-after", "4.5"}, link);
        Open(link);
        RunUntilLost();
        ExpectEndedCleanly(2); // about four, fewer on a busy machine
        EXPECT_EQ(dlg.m_strInformation, kWaiting);
        EXPECT_FALSE(Exists(link));
    }

    // Started again on the same link: found, identified and read back, and nothing more.
    const std::string log = (dir.path() / "second.log").string();
    SimulatorProcess second({"--log", log}, link);
    std::map<int, int> atReturn = dlg.ticks;
    ASSERT_TRUE(RunEventsUntil([&] { return dlg.m_pCom->IsOpen() && ReadBack(); }, kLimitMs));
    // Time counted by the ticks the real timers delivered from the moment the link was back.
    const int watchTicks =
        dlg.ticks[CKestoDlg::kReconnectTimer] - atReturn[CKestoDlg::kReconnectTimer];
    const int receiveTicks =
        dlg.ticks[CKestoDlg::kReceiveTimer] - atReturn[CKestoDlg::kReceiveTimer];
    EXPECT_LE(watchTicks * 200 + receiveTicks * 100, 3000)
        << watchTicks << " watch ticks, " << receiveTicks << " receive ticks";
    EXPECT_EQ(dlg.m_strDeviceId, "ST5520_000123");
    EXPECT_EQ(dlg.m_strInformation.rfind("TELKOR,", 0), 0u) << dlg.m_strInformation;
    EXPECT_FALSE(dlg.IsControlEnabled(IDC_BUTTON_OPEN));
    RunEventsUntil([] { return false; }, 1000);
    const std::string received = FileText(log);
    EXPECT_NE(received.find("*IDN?"), std::string::npos) << received;
    EXPECT_EQ(received.find(":START"), std::string::npos) << received;
    EXPECT_EQ(dlg.m_bMeasuring, 0);
    EXPECT_EQ(services.messages.size(), 1u);
}

TEST_F(LineLostEndToEnd, WithReconnectOffNothingIsSentUntilOpen) {
    dlg.SetReconnect(false);
    const std::string link = UniqueLink();
    {
        SimulatorProcess first({"--hangup-after", "4.5"}, link);
        Open(link);
        RunUntilLost();
        ExpectEndedCleanly(2);
    }
    const std::string log = (dir.path() / "second.log").string();
    SimulatorProcess second({"--log", log}, link);
    RunEventsUntil([] { return false; }, 1500);
    EXPECT_FALSE(dlg.m_pCom->IsOpen());
    EXPECT_EQ(FileText(log), "");

    Open(link);
    EXPECT_NE(FileText(log).find("*IDN?"), std::string::npos);
    dlg.SetReconnect(true);
}

TEST_F(LineLostEndToEnd, SocatLinkKilledMidRun) {
    SocatLink bridge;
    SimulatorProcess instrument({"--device", bridge.far});
    Open(bridge.near);
    dlg.m_bIntervalEnable = 1;
    dlg.UpdateData(false);
    dlg.OnButtonStart();
    // Cut just after a record came in, the next poll being most of a second away.
    ASSERT_TRUE(
        RunEventsUntil([&] { return RecordNumbers(dlg.m_strTestText).size() >= 3; }, kLimitMs));
    bridge.Kill();
    ASSERT_TRUE(RunEventsUntil([&] { return !services.messages.empty(); }, kLimitMs));
    ExpectEndedCleanly(3);
}

TEST_F(LineLostEndToEnd, LastReadingBeforeTheHangUpIsKept) {
    // Answers its fifth result and hangs up 30 ms later.
    SimulatorProcess instrument({"--hangup-after-results", "5"});
    Open(instrument.Link());
    RunUntilLost();
    ExpectEndedCleanly(5);
    EXPECT_EQ(RecordNumbers(dlg.m_strTestText).size(), 5u) << dlg.m_strTestText;
}

} // namespace
