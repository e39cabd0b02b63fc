#pragma once
#include <QDir>
#include <QString>

// Where tests leave what is meant for a look by eye: the build folder's screenshots/.
inline QString ScreenshotDir() {
    const QString dir = QStringLiteral(KESTO_TEST_OUTPUT_DIR "/screenshots");
    QDir().mkpath(dir);
    return dir;
}
