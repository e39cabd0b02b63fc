#include "app/Language.h"

#include <QApplication>
#include <QTemporaryDir>
#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Tests never need a display; a caller may still choose another platform.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Settings and data files written by tests go to a folder of their own, never the user's.
    QTemporaryDir home;
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        setenv(variable, home.path().toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    // The toolkit takes the locale from the environment; numbers on the line and in files are
    // always written and read with a decimal point.
    std::setlocale(LC_NUMERIC, "C");
    // Tests read the program's texts as written, whatever the machine's locale; a test that
    // wants English asks for it and puts this back.
    UseLanguage(Language::Source);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    return result;
}
