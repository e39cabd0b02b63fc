// The program as the operator runs it (CKestoApp, its window and its event loop), with OPEN
// pressed on the port given as the first argument once the window is up. It prints "open", or
// the message OPEN showed, on a line of its own, so that a test knows when the line is taken.
// With "run" as the second argument it then starts a run once the settings are read back, and
// prints "testing" when the instrument says it is.
#include "app/Kesto.h"
#include "app/KestoDlg.h"
#include "engine/SendKinds.h"
#include "framework/Services.h"

#include <QApplication>
#include <QTimer>

#include <clocale>
#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const std::string port = argc > 1 ? argv[1] : "";
    const bool run = argc > 2 && std::string(argv[2]) == "run";
    framework::GetServices().messageBox = [](QWidget*, const std::string& text) {
        std::cout << text << std::endl;
    };
    QTimer watch;
    QTimer::singleShot(0, [&port, &watch, run] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* dlg = qobject_cast<CKestoDlg*>(window);
            if (dlg == nullptr)
                continue;
            dlg->m_strPort = port;
            dlg->OnButtonOpen();
            if (!dlg->m_pCom->IsOpen())
                continue;
            std::cout << "open" << std::endl;
            if (!run)
                continue;
            QObject::connect(&watch, &QTimer::timeout, dlg, [dlg, &watch] {
                if (!dlg->m_bMeasuring && dlg->m_nReadbackStep >= ReadbackStep::Over &&
                    dlg->m_bReplyDone) {
                    dlg->m_bIntervalEnable = 1;
                    dlg->UpdateData(false);
                    dlg->OnButtonStart();
                } else if (dlg->m_bMeasuring && dlg->m_strState == "Test") {
                    std::cout << "testing" << std::endl;
                    watch.stop();
                }
            });
            watch.start(100);
        }
    });
    CKestoApp app;
    app.InitInstance();
    return 0;
}
