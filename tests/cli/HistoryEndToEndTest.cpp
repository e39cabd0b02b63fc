// kesto-cli storing runs in the history, against the simulator, each a process of its own.
#include "CliProcess.h"
#include "support/PdfReading.h"
#include "support/SimulatorProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

QJsonObject JsonOf(const std::string& text) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

// The journal files (runs/*.csv) under a program's folder.
std::vector<std::string> JournalFiles(const fs::path& folder) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().parent_path().filename() == "runs" && entry.path().extension() == ".csv")
            files.push_back(entry.path().string());
    return files;
}

QJsonArray TestsOf(const std::string& database, const std::string& asset,
                   const std::string& folder) {
    CliProcess history({"history", asset, "--database", database, "--json"}, folder);
    EXPECT_EQ(history.Wait(20000), 0) << history.Err();
    return JsonOf(history.Out()).value("tests").toArray();
}

} // namespace

// A run for an asset goes out on the line exactly as one without, and is stored when it ends;
// its journal is then stored once only, and a run without an asset is attached afterwards.
TEST(CliHistory, ARunForAnAssetIsStoredAndSendsWhatARunWithoutDoes) {
    TempDir stored, plain;
    const std::string database = (stored.path() / "history.sqlite").string();
    const std::string storedLog = (stored.path() / "received.log").string();
    const std::string plainLog = (plain.path() / "received.log").string();
    SimulatorProcess withAsset({"--log", storedLog});
    // Another instrument: a run is known by its start and its instrument.
    SimulatorProcess withoutAsset({"--log", plainLog, "--serial", "000456"});
    const std::vector<std::string> run = {
        "run", "--set", "measure-time=0", "--interval", "1", "--duration", "62s", "--json"};
    std::vector<std::string> forAsset = run;
    forAsset.insert(forAsset.end(),
                    {"--port", withAsset.Link(), "--out", (stored.path() / "r.csv").string(),
                     "--asset", "M-101 'pump'", "--kind", "rotating-machine", "--class", "F",
                     "--winding", "form-wound", "--temperature", "30", "--database", database});
    std::vector<std::string> without = run;
    without.insert(without.end(),
                   {"--port", withoutAsset.Link(), "--out", (plain.path() / "r.csv").string()});
    CliProcess first(forAsset, stored.path().string());
    CliProcess second(without, plain.path().string());
    ASSERT_EQ(first.Wait(100000), 0) << first.Err();
    ASSERT_EQ(second.Wait(100000), 0) << second.Err();
    EXPECT_EQ(ReceivedLines(storedLog), ReceivedLines(plainLog));

    // The figures name the stored test, corrected from 30 °C to 40 °C: half the raw value.
    const QJsonObject figures = JsonOf(first.Out());
    ASSERT_TRUE(figures.value("r60_ohms").isDouble()) << first.Out();
    EXPECT_EQ(figures.value("test_id").toInt(), 1) << first.Out();
    EXPECT_EQ(figures.value("asset").toString(), "M-101 'pump'");
    EXPECT_DOUBLE_EQ(figures.value("r60_corrected_ohms").toDouble(),
                     figures.value("r60_ohms").toDouble() * 0.5);
    EXPECT_FALSE(JsonOf(second.Out()).contains("test_id")) << second.Out();

    const QJsonArray tests = TestsOf(database, "M-101 'pump'", stored.path().string());
    ASSERT_EQ(tests.size(), 1);
    EXPECT_DOUBLE_EQ(tests[0].toObject().value("r60_corrected_ohms").toDouble(),
                     figures.value("r60_corrected_ohms").toDouble());
    EXPECT_EQ(tests[0].toObject().value("ending").toString(), "stopped");

    // Its journal is known: importing it stores nothing more.
    const std::vector<std::string> storedJournals = JournalFiles(stored.path());
    ASSERT_EQ(storedJournals.size(), 1u);
    CliProcess again({"import", "--database", database, storedJournals[0]}, stored.path().string());
    EXPECT_EQ(again.Wait(20000), 0) << again.Err();
    EXPECT_NE(again.Out().find("already stored"), std::string::npos) << again.Out();

    // The run made without an asset is refused until one is named, then attached to it.
    const std::vector<std::string> plainJournals = JournalFiles(plain.path());
    ASSERT_EQ(plainJournals.size(), 1u);
    CliProcess refused({"import", "--database", database, plainJournals[0]}, plain.path().string());
    EXPECT_EQ(refused.Wait(20000), 6) << refused.Err();
    EXPECT_NE(refused.Err().find("--asset"), std::string::npos) << refused.Err();
    CliProcess attached({"import", "--database", database, "--asset", "M-101 'pump'", "--kind",
                         "rotating-machine", plainJournals[0]},
                        plain.path().string());
    EXPECT_EQ(attached.Wait(20000), 0) << attached.Err();
    EXPECT_EQ(TestsOf(database, "M-101 'pump'", stored.path().string()).size(), 2);

    // Either test made the baseline, the mark of the other cleared.
    for (const int id : {2, 1}) {
        CliProcess baseline({"baseline", "--test", std::to_string(id), "--database", database},
                            stored.path().string());
        EXPECT_EQ(baseline.Wait(20000), 0) << baseline.Err();
        EXPECT_EQ(baseline.Out(),
                  "test " + std::to_string(id) + " is now the baseline of M-101 'pump'\n");
        for (const QJsonValue test : TestsOf(database, "M-101 'pump'", stored.path().string()))
            for (const char* field : {"baseline_marked", "baseline_in_use"})
                EXPECT_EQ(test.toObject().value(field).toBool(),
                          test.toObject().value("id").toInt() == id)
                    << field << " of test " << test.toObject().value("id").toInt()
                    << " after marking " << id;
    }
    CliProcess noSuchTest({"baseline", "--test", "99", "--database", database},
                          stored.path().string());
    EXPECT_EQ(noSuchTest.Wait(20000), 8) << noSuchTest.Err();

    CliProcess unknown({"history", "M-999", "--database", database}, stored.path().string());
    EXPECT_EQ(unknown.Wait(20000), 8) << unknown.Err();

    // The report of the stored test, drawn by the report program beside kesto-cli.
    const std::string pdf = (stored.path() / "report.pdf").string();
    CliProcess report({"report", "--test", "1", "--out", pdf, "--database", database},
                      stored.path().string());
    ASSERT_EQ(report.Wait(60000), 0) << report.Err();
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("M-101 'pump'"))) << text.toStdString();
    EXPECT_GE(PdfPageCount(pdf), 1);
    CliProcess noTest({"report", "--test", "99", "--out", pdf, "--database", database},
                      stored.path().string());
    EXPECT_EQ(noTest.Wait(60000), 8) << noTest.Err();
}

// A run whose line is lost is stored with that mark; one whose program is killed is stored from
// its journal the next time the history is opened.
TEST(CliHistory, ALostLineIsMarkedAndAKilledRunIsStoredAtTheNextStart) {
    TempDir dir;
    const std::string database = (dir.path() / "history.sqlite").string();
    SimulatorProcess hangingUp({"--hangup-after-results", "5"});
    CliProcess lost({"run", "--port", hangingUp.Link(), "--out", (dir.path() / "a.csv").string(),
                     "--asset", "C-7", "--kind", "cable", "--database", database},
                    dir.path().string());
    EXPECT_EQ(lost.Wait(30000), 5) << lost.Err();
    QJsonArray tests = TestsOf(database, "C-7", dir.path().string());
    ASSERT_EQ(tests.size(), 1);
    EXPECT_EQ(tests[0].toObject().value("ending").toString(), "line-lost");

    SimulatorProcess instrument;
    const std::string out = (dir.path() / "b.csv").string();
    CliProcess killed({"run", "--port", instrument.Link(), "--out", out, "--asset", "C-7", "--kind",
                       "cable", "--database", database},
                      dir.path().string());
    ASSERT_TRUE(WaitFor([&] { return Lines(ReadText(out)).size() >= 4; }, 20000)) << killed.Err();
    killed.Signal(SIGKILL);
    killed.Wait(5000);

    tests = TestsOf(database, "C-7", dir.path().string());
    ASSERT_EQ(tests.size(), 2);
    // The whole journal went in: the stored test lasts up to its last row.
    const std::vector<std::string> rows = Lines(ReadText(out));
    ASSERT_GE(rows.size(), 4u);
    const std::string last = rows.back();
    const std::size_t elapsedAt = last.find(',', last.find(',') + 1) + 1;
    EXPECT_NEAR(tests[1].toObject().value("duration_s").toDouble(),
                std::stod(last.substr(elapsedAt)), 1e-3)
        << last;
    EXPECT_EQ(tests[1].toObject().value("ending").toString(), "interrupted");
}
