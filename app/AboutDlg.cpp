/*
 * Builds its content from a template and then narrows the title bar.
 */
#include "app/AboutDlg.h"

#include "ui/AppIcon.h"
#include "ui/Templates.h"

CAboutDlg::CAboutDlg(QWidget* parent) : framework::Dialog(AboutBoxTemplate(), parent) {
    setWindowIcon(AppIcon());
    // CustomizeWindowHint drops the default title bar, so the buttons are just those listed here.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}
