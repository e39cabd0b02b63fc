#include "fuzz/FuzzerApplication.h"

#include <QCoreApplication>
#include <clocale>

void StartFuzzerApplication() {
    // Qt takes options out of the arguments it gets: it gets its own, never libFuzzer's.
    static int argc = 1;
    static char name[] = "kesto-fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
}
