// kesto-cli against the simulator, both as processes of their own on a pseudo-terminal.
#include "CliProcess.h"
#include "support/SimulatorProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {} // namespace

TEST(CliEndToEnd, IdentifyPrintsTheReadBackSettingsAsTextAndJson) {
    TempDir dir;
    SimulatorProcess instrument;
    CliProcess text({"identify", "--port", instrument.Link()}, dir.path().string());
    // Wait gives -1 on a timeout or a signal, so 0 means that the program finished by itself
    // within 20 seconds. The JSON run starts only after this, so the two never compete for the
    // port.
    ASSERT_EQ(text.Wait(20000), 0) << text.Err();
    const std::vector<std::string> lines = Lines(text.Out());
    // The identity and the testing state frame 21 settings, the same number of lines as a backup
    // file has. Stopping here on a mismatch also protects the indexing below.
    ASSERT_EQ(lines.size(), 23u) << text.Out();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the rest of the identity is left open.
    EXPECT_EQ(lines[0].rfind("identity=TELKOR,", 0), 0u);
    // Whether it is testing comes last, asked after the read-back.
    EXPECT_EQ(lines.back(), "testing=no");
    // The simulator's settings as it starts.
    for (const char* expected : {"voltage=500", "measure-time=60.00", "data-out=OFF", "header=OFF"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;

    CliProcess json({"identify", "--port", instrument.Link(), "--json"}, dir.path().string());
    ASSERT_EQ(json.Wait(20000), 0) << json.Err();
    const QJsonObject object =
        QJsonDocument::fromJson(QByteArray::fromStdString(json.Out())).object();
    // One member for each line of the text form.
    EXPECT_EQ(object.size(), 23);
    // Settings stay strings in JSON, which keeps the two decimals of 60.00, while the testing
    // state becomes a real boolean: "no" in text is false here.
    EXPECT_EQ(object.value("measure-time").toString(), "60.00");
    EXPECT_EQ(object.value("testing"), QJsonValue(false));
}

// Both simulators start with the same settings, so equal backup files alone would not show that
// anything was restored. The second simulator's log supplies that proof, and the final comparison
// shows that the round trip changed nothing.
TEST(CliEndToEnd, BackupThenRestoreSendsTheFileBackAndReadsTheSame) {
    TempDir dir;
    const std::string backup = (dir.path() / "settings.dat").string();
    const std::string log = (dir.path() / "received.log").string();
    {
        SimulatorProcess first;
        CliProcess cli({"backup", "--port", first.Link(), backup}, dir.path().string());
        ASSERT_EQ(cli.Wait(20000), 0) << cli.Err();
    }
    const std::string saved = ReadText(backup);
    ASSERT_EQ(Lines(saved).size(), 21u);
    // The backup is written with carriage return and line feed as line ends.
    EXPECT_NE(saved.find("\r\n"), std::string::npos);

    SimulatorProcess second({"--log", log});
    CliProcess restore({"restore", "--port", second.Link(), backup}, dir.path().string());
    ASSERT_EQ(restore.Wait(20000), 0) << restore.Err();
    const std::vector<std::string> received = ReceivedLines(log);
    // The chain: every restored setting, the Header last, after the read-back.
    EXPECT_EQ(CountOf(received, ":VOLTAGE 500"), 1);
    EXPECT_EQ(CountOf(received, ":MTIMER 60.00"), 1);
    EXPECT_GT(IndexOf(received, ":HEADER OFF"), IndexOf(received, ":HEADER?"));

    const std::string again = (dir.path() / "again.dat").string();
    CliProcess backupAgain({"backup", "--port", second.Link(), again}, dir.path().string());
    ASSERT_EQ(backupAgain.Wait(20000), 0) << backupAgain.Err();
    // Compares the whole text, so order, number format and line ends must match as well as the
    // values.
    EXPECT_EQ(ReadText(again), saved);
}

TEST(CliEndToEnd, RestoreRefusesAFileThatIsNoBackupBeforeOpeningAnything) {
    TempDir dir;
    const std::string log = (dir.path() / "received.log").string();
    const std::string notBackup = (dir.path() / "binary.dat").string();
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before the program starts.
    std::ofstream(notBackup, std::ios::binary) << std::string("\x01\x02\x03\n", 4);
    SimulatorProcess instrument({"--log", log});
    CliProcess cli({"restore", "--port", instrument.Link(), notBackup}, dir.path().string());
    EXPECT_EQ(cli.Wait(10000), 6);
    EXPECT_NE(cli.Err().find("no backup file"), std::string::npos) << cli.Err();
    // An empty log shows that the file was judged before a single command went to the instrument,
    // so a bad file cannot leave it half restored.
    EXPECT_TRUE(ReceivedLines(log).empty());
}

// Twenty seconds: R at 15 s among the figures, with readings to spare on a slow machine. R at 1 min
// and the DAR, which the program's own clock must reach, are checked end to end by the history's
// run (62 s), and from the model on a stepped clock by the twelve-minute run.
TEST(CliEndToEnd, ARunWritesEveryRecordAsTheSimulatorAnsweredIt) {
    TempDir dir;
    const std::string log = (dir.path() / "received.log").string();
    const std::string out = (dir.path() / "records.jsonl").string();
    SimulatorProcess instrument({"--log", log});
    // With measure time 0 the instrument does not end the test by itself, so the 20 second
    // duration does. One result a second gives about 20 polls, and the bounds 19 and 21 below
    // allow one either way for timing.
    CliProcess cli({"run", "--port", instrument.Link(), "--set", "measure-time=0", "--set",
                    "voltage=250", "--interval", "1", "--duration", "20s", "--out", out, "--format",
                    "jsonl", "--json"},
                   dir.path().string());
    ASSERT_EQ(cli.Wait(60000), 0) << cli.Err();

    const std::vector<std::string> received = ReceivedLines(log);
    const std::ptrdiff_t start = IndexOf(received, ":START");
    ASSERT_GE(start, 0);
    EXPECT_LT(IndexOf(received, ":VOLTAGE 250"), start);
    // The option's 0 is sent with two decimals.
    EXPECT_LT(IndexOf(received, ":MTIMER 0.00"), start);
    EXPECT_GT(IndexOf(received, ":STOP"), start);
    const long polls = CountOf(received, ":RRESULT?");
    EXPECT_GE(polls, 19);
    EXPECT_LE(polls, 21);

    // One JSON line per result asked, numbered as the window numbers its records, and the
    // journal's CSV holds the same records.
    const std::vector<std::string> records = Lines(ReadText(out));
    // Stops here on a mismatch because the loop pairs records and journal rows by index. The log
    // is the reference: a result asked for but not written would show up as a missing line.
    ASSERT_EQ(static_cast<long>(records.size()), polls);
    const std::vector<std::string> journal = Lines(JournalOf(dir.path().string()));
    ASSERT_EQ(journal.size(), records.size() + 1) << "a header and one row per record";
    for (std::size_t i = 0; i < records.size(); ++i) {
        const QJsonObject record =
            QJsonDocument::fromJson(QByteArray::fromStdString(records[i])).object();
        // Records count from 1 and the journal has a header, so records[0] is number 1 and belongs
        // to journal[1].
        EXPECT_EQ(record.value("record").toInt(), static_cast<int>(i) + 1);
        const std::string value = record.value("value").toString().toStdString();
        // The commas on both sides make this match a complete field: a value 5 is not found inside
        // 15 or 5.2.
        EXPECT_NE(journal[i + 1].find("," + value + ","), std::string::npos) << journal[i + 1];
    }
    const QJsonObject figures =
        QJsonDocument::fromJson(QByteArray::fromStdString(cli.Out())).object();
    // A 20 second run has passed 15 seconds but not 60, so the first figure is a number and the
    // second is null rather than missing or zero.
    EXPECT_TRUE(figures.value("r15_ohms").isDouble()) << cli.Out();
    EXPECT_TRUE(figures.value("r60_ohms").isNull()) << cli.Out();
}

TEST(CliEndToEnd, InterruptedRunStopsTheInstrumentAndGivesTheLineBack) {
    TempDir dir;
    const std::string log = (dir.path() / "received.log").string();
    const std::string out = (dir.path() / "records.csv").string();
    SimulatorProcess instrument({"--log", log});
    // The link is resolved while it stands, since lock files are named after the real device and
    // not after the link to it.
    const std::string device = fs::canonical(instrument.Link()).string();
    CliProcess cli({"run", "--port", instrument.Link(), "--out", out}, dir.path().string());
    // Four lines are the header and three records, which proves that the test is under way before
    // the signal is sent.
    ASSERT_TRUE(WaitFor([&] { return Lines(ReadText(out)).size() >= 4; }, 20000)) << cli.Err();
    cli.Signal(SIGINT);
    // 128 plus 2, the number of SIGINT. The program must catch the signal and exit with this code
    // itself; if the signal killed it, Wait would give -1.
    EXPECT_EQ(cli.Wait(10000), 130) << cli.Err();

    const std::vector<std::string> received = ReceivedLines(log);
    EXPECT_GT(IndexOf(received, ":STOP"), IndexOf(received, ":START"));
    EXPECT_FALSE(HasLockFile(device));
}

TEST(CliEndToEnd, HangUpEndsWithTheRecordsKept) {
    TempDir dir;
    const std::string out = (dir.path() / "records.csv").string();
    SimulatorProcess instrument({"--hangup-after-results", "5"});
    CliProcess cli({"run", "--port", instrument.Link(), "--out", out}, dir.path().string());
    // Without a reconnect option, losing the line ends the run with code 5.
    EXPECT_EQ(cli.Wait(30000), 5) << cli.Err();
    const std::vector<std::string> rows = Lines(ReadText(out));
    ASSERT_GE(rows.size(), 6u) << "the header and the five records answered";
    // Row 0 is the header, so row 5 has to carry record number 5: nothing was skipped or lost
    // before the line went.
    EXPECT_EQ(rows[5].rfind("5,", 0), 0u) << rows[5];
    // The journal has to keep just as many lines as the file the user asked for.
    EXPECT_EQ(Lines(JournalOf(dir.path().string())).size(), rows.size());
}

// The CSV rows of a record file: number and flags of each, header left out.
std::vector<std::pair<int, std::string>> NumbersAndFlags(const std::string& csv) {
    std::vector<std::pair<int, std::string>> rows;
    const std::vector<std::string> lines = Lines(csv);
    // Starting at 1 skips the header, and an empty file gives no rows.
    for (std::size_t n = 1; n < lines.size(); ++n) {
        std::vector<std::string> fields;
        std::stringstream row(lines[n]);
        // getline yields no field after a trailing comma, so a row whose last field is empty comes
        // out one field short.
        for (std::string field; std::getline(row, field, ',');)
            fields.push_back(field);
        // The flags are the seventh field. A row with nothing in it, such as "1,a,b,c,d,e,",
        // splits into six fields and gets an empty string. A row without a leading number throws,
        // which fails the test instead of hiding the row.
        rows.emplace_back(std::stoi(fields.at(0)), fields.size() > 6 ? fields[6] : "");
    }
    return rows;
}

TEST(CliEndToEnd, ALineThatComesBackDuringTheTestCarriesOnTheSameRun) {
    TempDir dir;
    const std::string log = (dir.path() / "received.log").string();
    const std::string out = (dir.path() / "records.csv").string();
    // The line goes after four results and returns 2 seconds later, well within both the 20
    // seconds allowed for reconnecting and the 16 seconds of the run.
    SimulatorProcess instrument({"--log", log, "--hangup-after-results", "4", "--back-after", "2"});
    CliProcess cli({"run", "--port", instrument.Link(), "--duration", "16s", "--reconnect-for",
                    "20s", "--out", out},
                   dir.path().string());
    ASSERT_EQ(cli.Wait(60000), 0) << cli.Err();
    EXPECT_NE(cli.Err().find("the run goes on"), std::string::npos) << cli.Err();

    // Identified again and asked for its state, never started again; stopped at the end.
    const std::vector<std::string> received = ReceivedLines(log);
    // The count matters more than the order here: a second start would begin a new test on the
    // instrument, while the second identity query belongs to the reconnection.
    EXPECT_EQ(CountOf(received, ":START"), 1);
    EXPECT_EQ(CountOf(received, "*IDN?"), 2);
    EXPECT_GT(IndexOf(received, ":STOP"), IndexOf(received, ":START"));

    // One run, its numbers unbroken: readings, the results missed while the line was away
    // flagged lost, then readings again.
    const std::vector<std::pair<int, std::string>> rows = NumbersAndFlags(ReadText(out));
    ASSERT_GE(rows.size(), 14u) << ReadText(out);
    for (std::size_t n = 0; n < rows.size(); ++n)
        EXPECT_EQ(rows[n].first, static_cast<int>(n) + 1);
    const auto isLost = [](const auto& row) { return row.second == "lost"; };
    // Splits the rows into three stretches. If records 5, 6 and 7 were lost, firstLost is at index
    // 4 and afterLost at index 7, giving three lost rows with readings on both sides. With no lost
    // row at all, firstLost is the end and the check for 4 fails.
    const auto firstLost = std::find_if(rows.begin(), rows.end(), isLost);
    const auto afterLost = std::find_if_not(firstLost, rows.end(), isLost);
    EXPECT_EQ(firstLost - rows.begin(), 4) << "the four results before the line went";
    EXPECT_GE(afterLost - firstLost, 2) << "seconds away, each a result missed";
    EXPECT_GE(rows.end() - afterLost, 3) << "readings again once the run was taken up";
    EXPECT_TRUE(std::none_of(rows.begin(), firstLost, isLost));
    // One gap only: once readings resume, no later row may be flagged lost.
    EXPECT_TRUE(std::none_of(afterLost, rows.end(), isLost)) << ReadText(out);
    // Both are CSV and must agree to the letter, the lost rows included.
    EXPECT_EQ(JournalOf(dir.path().string()), ReadText(out));
}

TEST(CliEndToEnd, ALineThatComesBackAfterTheTestOrNeverEndsTheRunWithTheRecordsKept) {
    // Each program keeps its output and journal in a folder of its own.
    TempDir dir, otherDir;
    // The test lasts 5 s; its line is away from the third result for 8 s.
    const std::string log = (dir.path() / "received.log").string();
    const std::string out = (dir.path() / "ended.csv").string();
    // The third result comes about 3 seconds in, so the line returns at about 11 seconds, long
    // after the 5 second test has ended but within the 30 seconds the program waits.
    SimulatorProcess ended({"--log", log, "--hangup-after-results", "3", "--back-after", "8"});
    CliProcess late({"run", "--port", ended.Link(), "--set", "measure-time=5", "--set",
                     "delay-time=0", "--reconnect-for", "30s", "--out", out},
                    dir.path().string());
    // A line that never comes back is waited for as long as asked.
    SimulatorProcess gone({"--hangup-after-results", "3"});
    const std::string goneOut = (otherDir.path() / "gone.csv").string();
    // Started before the first program is waited for, so the two long waits overlap.
    CliProcess never({"run", "--port", gone.Link(), "--reconnect-for", "2s", "--out", goneOut},
                     otherDir.path().string());

    EXPECT_EQ(late.Wait(60000), 5) << late.Err();
    EXPECT_NE(late.Err().find("no longer testing"), std::string::npos) << late.Err();
    const std::vector<std::string> received = ReceivedLines(log);
    EXPECT_EQ(CountOf(received, ":START"), 1);
    // The instrument has answered that it is not testing, so neither a start nor a stop follows.
    EXPECT_EQ(received.back(), ":STATE?") << "asked once identified, and nothing after";
    // Just the three answered records: unlike a run that is taken up again, one that ends here
    // gets no lost rows for the time away.
    EXPECT_EQ(NumbersAndFlags(ReadText(out)).size(), 3u);

    // The same exit code as the late line; only the message tells the two endings apart.
    EXPECT_EQ(never.Wait(30000), 5) << never.Err();
    EXPECT_NE(never.Err().find("did not come back"), std::string::npos) << never.Err();
    EXPECT_EQ(NumbersAndFlags(ReadText(goneOut)).size(), 3u);
}

TEST(CliEndToEnd, TwoProgramsOnTwoInstrumentsRunAtOnce) {
    TempDir first, second;
    SimulatorProcess a, b;
    const std::string outA = (first.path() / "a.csv").string();
    const std::string outB = (second.path() / "b.csv").string();
    // The constructor returns as soon as the process is launched, so both runs are going before
    // either is waited for. Separate folders keep their journals and output files apart.
    CliProcess runA({"run", "--port", a.Link(), "--duration", "5s", "--out", outA},
                    first.path().string());
    CliProcess runB({"run", "--port", b.Link(), "--duration", "5s", "--out", outB},
                    second.path().string());
    EXPECT_EQ(runA.Wait(30000), 0) << runA.Err();
    EXPECT_EQ(runB.Wait(30000), 0) << runB.Err();
    for (const std::string& out : {outA, outB}) {
        const std::size_t rows = Lines(ReadText(out)).size();
        // The header counts as a line: 5 seconds give about five records, so six lines, with one
        // either way for timing.
        EXPECT_GE(rows, 5u) << out;
        EXPECT_LE(rows, 7u) << out;
    }
}

TEST(CliEndToEnd, MissingPortAndSilentLineHaveTheirOwnExitCodes) {
    TempDir dir;
    // Nothing creates this path, so opening the port fails, which has a code of its own, 3.
    CliProcess missing({"identify", "--port", (dir.path() / "ttyNone").string()},
                       dir.path().string());
    EXPECT_EQ(missing.Wait(10000), 3);
    SimulatorProcess silent({"--silent"});
    // Here the port opens but no answer comes. Code 4 covers this as well as the wrong identity
    // below: in both cases the expected instrument is not there.
    CliProcess noAnswer({"identify", "--port", silent.Link()}, dir.path().string());
    EXPECT_EQ(noAnswer.Wait(10000), 4);
    SimulatorProcess other({"--wrong-identity"});
    CliProcess refused({"identify", "--port", other.Link()}, dir.path().string());
    EXPECT_EQ(refused.Wait(10000), 4);
}
