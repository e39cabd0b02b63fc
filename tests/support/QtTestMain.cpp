#include <QApplication>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Tests never need a display; a caller may still choose another platform.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // What the program remembers (QSettings) goes to a folder of this run's own: tests never
    // read or change the user's settings, nor each other's.
    char configDir[] = "/tmp/kesto-test-config-XXXXXX";
    if (!mkdtemp(configDir))
        return 1;
    setenv("XDG_CONFIG_HOME", configDir, 1);
    QApplication app(argc, argv);
    // The toolkit takes the locale from the environment; numbers on the line and in files are
    // always written and read with a decimal point.
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::filesystem::remove_all(configDir);
    return result;
}
