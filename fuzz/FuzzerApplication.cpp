#include "fuzz/FuzzerApplication.h"

#include <QApplication>
#include <clocale>
#include <cstdlib>

void StartFuzzerApplication() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt takes options out of the arguments it gets: it gets its own, never libFuzzer's.
    static int argc = 1;
    static char name[] = "kesto-fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
}
