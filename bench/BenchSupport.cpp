/*
 * Prepares the environment before the toolkit starts, then fixes the numeric locale.
 */
#include "bench/BenchSupport.h"

#include "engine/Clock.h"
#include "framework/Services.h"

#include <clocale>
#include <cstdlib>

namespace bench {

BenchApplication::BenchApplication(int& argc, char** argv)
    : m_application(PrepareEnvironment(argc), argv) {
    // QApplication sets the locale from the environment, so this comes after it.
    std::setlocale(LC_NUMERIC, "C");
}

// Runs inside m_application's initializer; m_home, declared earlier, already exists.
int& BenchApplication::PrepareEnvironment(int& argc) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        setenv(variable, m_home.path().toLocal8Bit().constData(), 1);
    return argc;
}

BenchServices::BenchServices() {
    GetClocks() = RealClocks();
}

} // namespace bench
