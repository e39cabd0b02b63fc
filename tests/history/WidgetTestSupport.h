#pragma once
#include "support/Screenshots.h"

#include <QDir>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

inline void SaveScreenshot(QWidget& widget, const char* name) {
    EXPECT_TRUE(widget.grab().save(ScreenshotDir() + u'/' + QLatin1String(name))) << name;
}

// Whether any label of the window holds `text`: what it says, as the engineer reads it.
inline bool AnyLabelHolds(const QWidget& widget, const QString& text) {
    for (const QLabel* label : widget.findChildren<QLabel*>())
        if (label->text().contains(text))
            return true;
    return false;
}
