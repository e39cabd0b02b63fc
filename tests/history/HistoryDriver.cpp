// A small program that stores into the history as told, so that tests can kill it mid-store or
// run two at once. It prints "storing" just before it starts, then "stored ID" or the error.
//
//   history_driver store LOCATION RUN_KEY READINGS ASSET
//   history_driver import LOCATION JOURNAL
#include "SampleTests.h"

#include "history/HistoryStore.h"
#include "history/PendingImport.h"

#include <QCoreApplication>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: history_driver store LOCATION RUN_KEY READINGS ASSET\n"
                         "       history_driver import LOCATION JOURNAL\n");
    return 2;
}

void Say(const std::string& text) {
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const bool store = argc == 6 && std::strcmp(argv[1], "store") == 0;
    const bool import = argc == 4 && std::strcmp(argv[1], "import") == 0;
    if (!store && !import)
        return Usage();
    HistoryStore history;
    if (!history.Open(argv[2])) {
        Say("failed: " + history.Error().detail);
        return 1;
    }
    std::optional<std::int64_t> id;
    if (store) {
        const TestRun run = SampleRun(argv[3], std::stoi(argv[4]));
        Say("storing");
        id = history.StoreTest(FullRecord(argv[5]), run, 20);
    } else {
        Say("storing");
        id = ImportJournal(history, argv[3], std::nullopt, 20).testId;
    }
    if (!id) {
        Say("failed: " + history.Error().detail);
        return 1;
    }
    Say("stored " + std::to_string(*id));
    return 0;
}
