// A small program that runs the real controller against the simulator on its line until it is
// killed: interval polling on, ticks every few milliseconds. It prints the journal's path, then
// every record line as the Test panel shows it, so that a test can kill it mid-run and compare.
//
//   journal_driver LINK
#include "app/KestoDlg.h"
#include "framework/Services.h"
#include "ui/ControlIds.h"

#include <QApplication>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr int kReadbackOver = 23;
constexpr auto kTickPause = std::chrono::milliseconds(4);

void Tick(CKestoDlg& dlg) {
    QCoreApplication::processEvents();
    dlg.OnTimer(CKestoDlg::kReceiveTimer);
    std::this_thread::sleep_for(kTickPause);
}

// Waits (bounded) until an answer waits on the line, seen through a second opening of it.
void AwaitAnswer(int probe) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int waiting = 0;
    while ((::ioctl(probe, FIONREAD, &waiting) != 0 || waiting == 0) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: journal_driver LINK\n");
        return 2;
    }
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    // A message box would wait for a click that never comes: say it on stderr instead.
    framework::GetServices().messageBox = [](QWidget*, const std::string& text) {
        std::fprintf(stderr, "message: %s\n", text.c_str());
    };

    CKestoDlg dlg;
    dlg.Create();
    // Opened before the controller takes the line for itself.
    const int probe = ::open(argv[1], O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    dlg.m_strPort = argv[1];
    dlg.OnButtonOpen();
    if (probe < 0 || !dlg.m_pCom->IsOpen())
        return 1;
    dlg.KillTimer(CKestoDlg::kReceiveTimer);
    // The read-back chain, each answer awaited, so that a busy machine never trips the check
    // for a silent line.
    for (int n = 0; n < 200 && dlg.m_nReadbackStep < kReadbackOver; ++n) {
        Tick(dlg);
        if (dlg.m_nReadbackStep < kReadbackOver)
            AwaitAnswer(probe);
    }
    if (dlg.m_strDeviceId.empty())
        return 1;
    dlg.CheckDlgButton(IDC_CHECK_INTERVAL_ENABLE, 1);
    dlg.OnButtonStart();
    // The state is read first: its reply, and the tick that sends the start command.
    AwaitAnswer(probe);
    ::close(probe);
    Tick(dlg);
    if (!dlg.m_bMeasuring)
        return 1;
    std::printf("journal %s\n", dlg.m_pRuns->JournalPath().c_str());
    std::fflush(stdout);
    std::size_t shown = 0;
    for (;;) {
        Tick(dlg);
        if (dlg.m_strTestText.size() == shown)
            continue;
        std::fwrite(dlg.m_strTestText.data() + shown, 1, dlg.m_strTestText.size() - shown, stdout);
        std::fflush(stdout);
        shown = dlg.m_strTestText.size();
    }
}
