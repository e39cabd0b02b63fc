/*
 * Declares a dialog that adds nothing but its constructor to the base.
 */
#pragma once
#include "framework/Dialog.h"

// The About box.
class CAboutDlg : public framework::Dialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};
