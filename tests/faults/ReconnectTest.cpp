// A lost line watched for and opened again as OPEN does, ticks delivered directly.
#include "LineLostMessage.h"
#include "app/KestoDlg.h"
#include "support/FakeServices.h"
#include "support/PseudoTerminal.h"
#include "support/TempDir.h"
#include "ui/ControlIds.h"

#include <QDir>
#include <QSettings>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace {

const std::string kWaiting = "Connection Lost, Waiting To Reconnect!";

std::string Drain(PseudoTerminal& far) {
    std::string bytes;
    while (far.hasInput())
        bytes += far.receive(1);
    return bytes;
}

class ReconnectTest : public ::testing::Test {
protected:
    void SetUp() override {
        dlg.Create();
        fs::create_symlink(first->slavePath(), link);
    }
    void TearDown() override { dlg.SetReconnect(true); }

    // OPEN on the link, then its far end goes and the next tick finds out.
    void ConnectAndLose() {
        dlg.m_strPort = link.string();
        dlg.OnButtonOpen();
        ASSERT_TRUE(dlg.m_pCom->IsOpen());
        dlg.OnTimer(CKestoDlg::kReceiveTimer);
        first->closeMaster();
        // The name goes with the line, as an unplugged adapter's does: the freed
        // pseudo-terminal number may be taken by a test running alongside.
        fs::remove(link);
        dlg.OnTimer(CKestoDlg::kReceiveTimer);
        ASSERT_EQ(services.messages, std::vector<std::string>{kLineLost});
        ASSERT_FALSE(dlg.m_pCom->IsOpen());
    }
    // The instrument comes back under the same name, on a line of its own.
    void Replug(const PseudoTerminal& again, const fs::path& name) {
        fs::create_symlink(again.slavePath(), name);
    }

    FakeServices services;
    TempDir dir;
    fs::path link = dir.path() / "ttyKestoLine";
    std::unique_ptr<PseudoTerminal> first = std::make_unique<PseudoTerminal>();
    CKestoDlg dlg;
};

TEST_F(ReconnectTest, LineBackUnderItsNameIsOpenedAndReadBackButNoRunStarts) {
    dlg.OnButtonStart(); // a run going on when the line goes
    ConnectAndLose();
    EXPECT_EQ(dlg.m_bMeasuring, 0);
    EXPECT_EQ(dlg.m_strInformation, kWaiting);
    EXPECT_EQ(dlg.GetDlgItemText(IDC_EDIT_INFORMATION), kWaiting);
    ASSERT_TRUE(dlg.IsTimerRunning(CKestoDlg::kReconnectTimer));
    // For a look by eye: the window while it waits.
    QDir().mkpath(KESTO_TEST_OUTPUT_DIR "/screenshots");
    dlg.grab().save(KESTO_TEST_OUTPUT_DIR "/screenshots/waiting-to-reconnect.png");

    dlg.OnTimer(CKestoDlg::kReconnectTimer); // the link leads nowhere yet
    EXPECT_FALSE(dlg.m_pCom->IsOpen());

    PseudoTerminal again;
    Replug(again, link);
    dlg.OnTimer(CKestoDlg::kReconnectTimer);
    ASSERT_TRUE(dlg.m_pCom->IsOpen());
    EXPECT_FALSE(dlg.IsTimerRunning(CKestoDlg::kReconnectTimer));
    EXPECT_TRUE(dlg.IsTimerRunning(CKestoDlg::kReceiveTimer));
    EXPECT_EQ(dlg.m_strInformation, "");

    dlg.OnTimer(CKestoDlg::kReceiveTimer);
    // Waited for: a pseudo-terminal passes what was written on a moment later on a busy machine.
    EXPECT_EQ(again.receive(7), "*IDN?\r\n");
    again.deliver("TELKOR,ST5520,000777,1.00\r\n");
    dlg.OnTimer(CKestoDlg::kReceiveTimer);
    EXPECT_EQ(dlg.m_strDeviceId, "ST5520_000777");
    EXPECT_FALSE(dlg.IsControlEnabled(IDC_BUTTON_OPEN));
    std::string written = Drain(again);
    for (int tick = 0; tick < 30; ++tick) {
        dlg.OnTimer(CKestoDlg::kReceiveTimer);
        written += Drain(again);
    }
    EXPECT_NE(written.find(":HEADER?\r\n"), std::string::npos) << written; // read back to the end
    EXPECT_EQ(written.find(":START"), std::string::npos) << written;
    EXPECT_EQ(dlg.m_bMeasuring, 0);
    EXPECT_EQ(services.messages.size(), 1u);
}

TEST_F(ReconnectTest, AdapterBackUnderAnotherNumberIsFoundByItsByIdName) {
    ConnectAndLose();
    PseudoTerminal again;
    const fs::path byId = dir.path() / "usb-Maker_Adapter_A1B2-if00-port0";
    fs::create_symlink(again.slavePath(), byId);
    dlg.m_strLineById = byId.string(); // what the system named the adapter when it was opened
    dlg.OnTimer(CKestoDlg::kReconnectTimer);
    ASSERT_TRUE(dlg.m_pCom->IsOpen());
    EXPECT_EQ(dlg.m_strPort, byId.string());
    dlg.OnTimer(CKestoDlg::kReceiveTimer);
    // Waited for: a pseudo-terminal passes what was written on a moment later on a busy machine.
    EXPECT_EQ(again.receive(7), "*IDN?\r\n");
}

TEST_F(ReconnectTest, WithTheOptionOffNothingIsOpenedUntilOpen) {
    dlg.OnSysCommand(IDM_RECONNECT);
    ASSERT_FALSE(dlg.m_bReconnect);
    ConnectAndLose();
    EXPECT_FALSE(dlg.IsTimerRunning(CKestoDlg::kReconnectTimer));
    EXPECT_NE(dlg.m_strInformation, kWaiting);
    PseudoTerminal again;
    Replug(again, link);
    EXPECT_FALSE(dlg.m_pCom->IsOpen());
    EXPECT_FALSE(again.hasInput());

    dlg.OnButtonOpen();
    ASSERT_TRUE(dlg.m_pCom->IsOpen());
    dlg.OnTimer(CKestoDlg::kReceiveTimer);
    // Waited for: a pseudo-terminal passes what was written on a moment later on a busy machine.
    EXPECT_EQ(again.receive(7), "*IDN?\r\n");
}

TEST_F(ReconnectTest, TurningTheOptionOffWhileWaitingStopsWaitingAndOnStartsAgain) {
    ConnectAndLose();
    dlg.OnSysCommand(IDM_RECONNECT);
    EXPECT_FALSE(dlg.IsTimerRunning(CKestoDlg::kReconnectTimer));
    EXPECT_EQ(dlg.GetDlgItemText(IDC_EDIT_INFORMATION), "");
    dlg.OnSysCommand(IDM_RECONNECT);
    EXPECT_TRUE(dlg.IsTimerRunning(CKestoDlg::kReconnectTimer));
    EXPECT_EQ(dlg.GetDlgItemText(IDC_EDIT_INFORMATION), kWaiting);
}

TEST_F(ReconnectTest, OptionIsOnAtFirstAndRememberedInThisRunsOwnSettings) {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(configHome, nullptr);
    EXPECT_TRUE(QSettings().fileName().startsWith(QString::fromUtf8(configHome)));
    EXPECT_TRUE(dlg.m_bReconnect);
    EXPECT_TRUE(dlg.IsMenuItemChecked(IDM_RECONNECT));

    dlg.OnSysCommand(IDM_RECONNECT);
    EXPECT_FALSE(dlg.IsMenuItemChecked(IDM_RECONNECT));
    CKestoDlg next; // the program started again
    next.Create();
    EXPECT_FALSE(next.m_bReconnect);
    EXPECT_FALSE(next.IsMenuItemChecked(IDM_RECONNECT));
}

} // namespace
