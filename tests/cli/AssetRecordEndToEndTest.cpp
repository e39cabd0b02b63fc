// kesto-cli run and import, each a process of its own against the simulator, keep an asset's
// fields that their options do not give, and an import keeps what its journal knows.
#include "CliProcess.h"
#include "history/HistoryStore.h"
#include "support/SimulatorProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

QJsonObject HistoryOf(const std::string& database, const std::string& asset,
                      const std::string& folder) {
    CliProcess history({"history", asset, "--database", database, "--json"}, folder);
    EXPECT_EQ(history.Wait(20000), 0) << history.Err();
    return QJsonDocument::fromJson(QByteArray::fromStdString(history.Out())).object();
}

// The journal (runs/*.csv) and its test file under a program's folder, copied to `to` as an
// engineer carries them from another machine: out of reach of the next program's start, which
// would store them itself.
std::string CarryJournal(const fs::path& folder, const fs::path& to) {
    fs::create_directories(to);
    std::string journal;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().parent_path().filename() != "runs")
            continue;
        fs::copy_file(entry.path(), to / entry.path().filename());
        if (entry.path().extension() == ".csv")
            journal = (to / entry.path().filename()).string();
    }
    return journal;
}

// A history that cannot be made: its folder would be below a plain file.
std::string UnreachableDatabase(const fs::path& folder) {
    std::ofstream(folder / "not-a-folder") << "x";
    return (folder / "not-a-folder" / "history.sqlite").string();
}

struct Field {
    const char* key;
    QJsonValue value;
};

void ExpectAsset(const QJsonObject& history, const std::vector<Field>& fields, const char* after) {
    const QJsonObject asset = history.value("asset").toObject();
    for (const Field& field : fields)
        EXPECT_EQ(asset.value(field.key), field.value) << field.key << " after " << after;
}

} // namespace

TEST(CliAssetRecord, OptionsNotGivenKeepTheAssetsFieldsAcrossRunsAndImports) {
    TempDir dir, field;
    const std::string database = (dir.path() / "history.sqlite").string();
    SimulatorProcess instrument;
    const std::vector<std::string> shortRun = {"run",   "--port",         instrument.Link(),
                                               "--set", "measure-time=0", "--duration",
                                               "3s",    "--out",          "/dev/null"};
    const auto run = [&](std::vector<std::string> options, const std::string& into,
                         const fs::path& folder) {
        std::vector<std::string> arguments = shortRun;
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.insert(arguments.end(), {"--database", into});
        CliProcess process(arguments, folder.string());
        return std::make_pair(process.Wait(60000), process.Err());
    };
    const auto [firstExit, firstErr] =
        run({"--asset", "X-2", "--description", "Test motor", "--location", "Bay 4", "--kv", "0.4",
             "--class", "F", "--winding", "random-wound"},
            database, dir.path());
    ASSERT_EQ(firstExit, 0) << firstErr;
    const std::vector<Field> described = {{"description", "Test motor"},
                                          {"location", "Bay 4"},
                                          {"kind", "rotating-machine"},
                                          {"rated_kv", 0.4},
                                          {"class", "F"},
                                          {"winding", "random-wound"}};
    ExpectAsset(HistoryOf(database, "X-2", dir.path().string()), described, "the first run");

    // A run that gives only the temperature keeps every field of the asset.
    const auto [secondExit, secondErr] =
        run({"--asset", "X-2", "--temperature", "25"}, database, dir.path());
    ASSERT_EQ(secondExit, 0) << secondErr;
    const QJsonObject afterSecond = HistoryOf(database, "X-2", dir.path().string());
    ExpectAsset(afterSecond, described, "a run giving the temperature only");
    ASSERT_EQ(afterSecond.value("tests").toArray().size(), 2);
    EXPECT_EQ(afterSecond.value("tests").toArray()[1].toObject().value("insulation_c"), 25);

    // A run that never reached the history, imported on another machine: the option given
    // empty clears its field, one given changes it, the rest stay.
    const TempDir away;
    const auto [keptExit, keptErr] = run({"--asset", "X-2", "--operator", "Field crew"},
                                         UnreachableDatabase(away.path()), away.path());
    EXPECT_EQ(keptExit, 7) << keptErr;
    const std::string journal = CarryJournal(away.path(), field.path() / "carried");
    ASSERT_FALSE(journal.empty());
    CliProcess import({"import", "--asset", "X-2", "--kv", "", "--location", "Bay 5", "--database",
                       database, journal},
                      field.path().string());
    ASSERT_EQ(import.Wait(20000), 0) << import.Err();
    EXPECT_NE(import.Out().find("stored as test 3"), std::string::npos) << import.Out();
    const QJsonObject afterImport = HistoryOf(database, "X-2", dir.path().string());
    ExpectAsset(afterImport,
                {{"description", "Test motor"},
                 {"location", "Bay 5"},
                 {"kind", "rotating-machine"},
                 {"rated_kv", QJsonValue()},
                 {"class", "F"},
                 {"winding", "random-wound"}},
                "an import clearing the rating and moving the asset");
    ASSERT_EQ(afterImport.value("tests").toArray().size(), 3);
    // The run's own conditions came with its journal.
    EXPECT_EQ(afterImport.value("tests").toArray()[2].toObject().value("operator"), "Field crew");
}

// A cable is judged by NETA's minimum for its test voltage. A run for it that never reached the
// history, imported with its asset named, keeps the journal's test voltage and instrument, and
// is assessed.
TEST(CliAssetRecord, AnImportNamingTheAssetKeepsTheJournalsVoltageAndInstrument) {
    TempDir dir, away;
    const std::string database = (dir.path() / "history.sqlite").string();
    SimulatorProcess instrument({"--serial", "000777"});
    CliProcess kept({"run",         "--port",         instrument.Link(),
                     "--set",       "measure-time=0", "--set",
                     "voltage=500", "--duration",     "62s",
                     "--out",       "/dev/null",      "--asset",
                     "C-1",         "--kind",         "cable",
                     "--kv",        "0.25",           "--temperature",
                     "20",          "--database",     UnreachableDatabase(away.path())},
                    away.path().string());
    EXPECT_EQ(kept.Wait(100000), 7) << kept.Err();
    const std::string journal = CarryJournal(away.path(), dir.path() / "carried");
    ASSERT_FALSE(journal.empty());

    CliProcess import({"import", "--asset", "C-1", "--kind", "cable", "--kv", "0.25", "--database",
                       database, journal},
                      dir.path().string());
    ASSERT_EQ(import.Wait(20000), 0) << import.Err();
    const QJsonArray tests =
        HistoryOf(database, "C-1", dir.path().string()).value("tests").toArray();
    ASSERT_EQ(tests.size(), 1);
    const QJsonObject test = tests[0].toObject();
    EXPECT_EQ(test.value("test_volts"), 500);
    EXPECT_EQ(test.value("insulation_c"), 20);
    EXPECT_NE(test.value("verdict").toString(), "not-assessed")
        << test.value("verdict").toString().toStdString();

    HistoryStore store;
    ASSERT_TRUE(store.OpenReadOnly(database)) << store.Error().detail;
    const std::vector<StoredTest> stored = store.Tests("C-1");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].conditions.instrument, "ST5520_000777");
}
