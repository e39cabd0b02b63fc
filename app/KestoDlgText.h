#pragma once
#include <QCoreApplication>
#include <QString>

// A text of the main window's translation context, for the parts of it kept outside its class.
inline QString KestoDlgText(const char* text) {
    return QCoreApplication::translate("CKestoDlg", text);
}
