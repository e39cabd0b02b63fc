// The program as the operator runs it (CKestoApp, its window and its event loop), with OPEN
// pressed on the port given as the only argument once the window is up. It prints "open", or
// the message OPEN showed, on a line of its own, so that a test knows when the line is taken.
#include "app/Kesto.h"
#include "app/KestoDlg.h"
#include "framework/Services.h"

#include <QApplication>
#include <QTimer>

#include <clocale>
#include <cstdlib>
#include <iostream>

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const std::string port = argc > 1 ? argv[1] : "";
    framework::GetServices().messageBox = [](QWidget*, const std::string& text) {
        std::cout << text << std::endl;
    };
    QTimer::singleShot(0, [&port] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* dlg = qobject_cast<CKestoDlg*>(window);
            if (dlg == nullptr)
                continue;
            dlg->m_strPort = port;
            dlg->OnButtonOpen();
            if (dlg->m_pCom->IsOpen())
                std::cout << "open" << std::endl;
        }
    });
    CKestoApp app;
    app.InitInstance();
    return 0;
}
