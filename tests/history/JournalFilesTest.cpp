// A run's journal and its test file read back: rows exactly as they were taken, a row cut short
// or damaged left out, its key from its first line, anything else refused; the test file whole.
#include "RunRecordFields.h"
#include "SampleTests.h"
#include "StoredFields.h"

#include "engine/RunCsv.h"
#include "engine/RunJournal.h"
#include "history/JournalFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <tuple>

namespace {

// The local time zone for one test, as the journal's times are written in it.
class TimeZone {
public:
    // Copies the old value before setenv, which may overwrite the storage getenv points into, and
    // calls tzset so that the C library takes up the new zone.
    explicit TimeZone(const char* zone) {
        const char* old = std::getenv("TZ");
        m_old = old ? std::optional<std::string>(old) : std::nullopt;
        setenv("TZ", zone, 1);
        tzset();
    }
    // Puts the zone back for the tests that follow. A TZ that was unset is unset again, which is
    // not the same as setting it empty; that is why the old value is kept as an optional.
    ~TimeZone() {
        if (m_old)
            setenv("TZ", m_old->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> m_old;
};

// Ends in -2, which belongs to the key but not to the instrument: a journal so named is read as
// made by ST5520_000123.
constexpr const char* kKey = "20240105-101500_ST5520_000123-2";

TEST(ReadJournal, GivesBackEveryCompleteRowExactlyInAnyTimeZone) {
    // Half-hour offsets and a change of summer time within the run.
    for (const char* zone : {"UTC0", "IST-5:30", "NST3:30NDT,M3.2.0/0:00:10,M11.1.0"}) {
        // Declared first in the loop body, so it is destroyed last and the round's writing and
        // reading both happen in this zone. The last zone moves from -3:30 to -2:30 at 00:00:10 on
        // the second Sunday of March; the run starts at 23:59:10 the night before, so its rows
        // carry both offsets.
        const TimeZone local(zone);
        TempDir temp;
        const std::string path = (temp.path() / (std::string(kKey) + ".csv")).string();
        // From a minute before summer time begins in the last zone.
        TestRun run = SampleRun(kKey, 200, 1710041350000);
        // A comma, quotes, a line break and a letter outside ASCII: the field has to be quoted
        // when written, and on reading this one record spans two lines of the file.
        run.records[2].text = "1,5 \"G\"\nΩ";
        run.records[3].text = " 1.00E+09";
        // The last argument is a row 201 cut off after five of the eight columns, with no line
        // end. It must be left out, so 200 records are expected.
        WriteJournal(path, run, "201,2024-03-10T03:10:01.000-02:30,201.000,1.2E+09,1.2");

        const JournalRead read = ReadJournal(path);
        ASSERT_TRUE(read.run) << zone << ": " << read.error;
        EXPECT_EQ(read.run->runKey, kKey);
        EXPECT_EQ(read.run->instrument, "ST5520_000123");
        // No test file lies beside this journal, so the start must come from the rows. The
        // interval of 1 and the ending Interrupted below are likewise what a journal read on its
        // own gives.
        EXPECT_EQ(read.run->startWallMs, run.startWallMs) << zone;
        EXPECT_EQ(read.run->interval, 1);
        EXPECT_EQ(read.run->ending, RunEnding::Interrupted);
        ASSERT_EQ(read.run->records.size(), run.records.size()) << zone;
        for (std::size_t n = 0; n < run.records.size(); ++n)
            ASSERT_EQ(Fields(read.run->records[n]), Fields(run.records[n])) << zone << " " << n;
    }
}

TEST(ReadJournal, RefusesWhatIsNotAJournal) {
    TempDir temp;
    const std::string header = "record,time,elapsed_s,ohms,value,volts,flags,run\n";
    const std::string key = "run-key,0123456789abcdef0123456789abcdef\n";
    // The picture's length is given because it holds zero bytes, and a string made from the plain
    // literal would end at the first. The last two cases each have one good part, the header or
    // the key, so that the other part alone brings the refusal.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"another CSV", "a,b,c\n1,2,3\n"},
        {"a picture", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"a key line cut short", "run-key,0123456789ab"},
        {"a key that is none", "run-key,../../etc/passwd\n" + header},
        {"a key line without the header", key + "a,b,c\n"},
    };
    for (const auto& [what, bytes] : cases) {
        const std::string path = (temp.path() / "run.csv").string();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        const JournalRead read = ReadJournal(path);
        EXPECT_FALSE(read.run) << what;
        EXPECT_FALSE(read.error.empty()) << what;
    }
    EXPECT_FALSE(ReadJournal((temp.path() / "missing.csv").string()).run);
}

// A damaged row (cut short by a full disk with the rows after it written once the line came
// back, or spoilt otherwise) is left out and named by its line; every other row is read.
TEST(ReadJournal, LeavesOutADamagedRowByItsLineAndReadsTheOthers) {
    const std::string kRunKey = "00112233445566778899aabbccddeeff";
    const TestRun run = SampleRun(kRunKey, 6);
    std::vector<std::string> rows;
    for (const RunRecord& record : run.records)
        rows.push_back(CsvRow(record, 1));
    const std::string cut = rows[2].substr(0, 20); // the start of row 3
    struct Case {
        const char* what;
        std::vector<std::string> lines; // after the header
        std::vector<int> damaged;       // line numbers in an old journal (no key line)
        std::vector<int> numbers;       // the records read
    };
    const Case cases[] = {
        {"whole", rows, {}, {1, 2, 3, 4, 5, 6}},
        {"a row cut short and ended before the rows after it",
         {rows[0], rows[1], cut + "\n", rows[3], rows[4], rows[5]},
         {4},
         {1, 2, 4, 5, 6}},
        {"a row cut short and the next written on after it",
         {rows[0], rows[1], cut + rows[3], rows[4], rows[5]},
         {4},
         {1, 2, 5, 6}},
        {"a row too short", {rows[0], "2,2024-01-05T10:15:02.000+01:00,2.000\n", rows[2]}, {3}, {1, 3}},
        {"an unknown flag",
         {rows[0], "2,2024-01-05T10:15:02.000+01:00,2.000,,OVER,,over,1\n", rows[2]},
         {3},
         {1, 3}},
        {"a time without its offset",
         {rows[0], "2,2024-01-05T10:15:01.000,1.000,,,,lost,1\n", rows[2]},
         {3},
         {1, 3}},
        {"a number that is none", {"1,2024-01-05T10:15:01.000+01:00,x,,,,lost,1\n", rows[1]}, {2}, {2}},
        {"a quote opened and never closed", {rows[0], "2,\"2024\n", rows[2], rows[3]}, {3}, {1, 3, 4}},
        {"two damaged rows and the last cut short",
         {"x\n", rows[1], "y\n", rows[3], cut},
         {2, 4},
         {2, 4}},
    };
    TempDir temp;
    for (const Case& c : cases) {
        for (const bool keyed : {false, true}) {
            const std::string path = (temp.path() / "20240105-101500_ST5520_1.csv").string();
            std::string bytes = keyed ? RunJournal::KeyLine(kRunKey) : std::string();
            bytes += CsvHeader();
            for (const std::string& line : c.lines)
                bytes += line;
            std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

            const JournalRead read = ReadJournal(path);
            const std::string what = std::string(c.what) + (keyed ? ", keyed" : "");
            ASSERT_TRUE(read.run) << what << ": " << read.error;
            std::vector<int> damaged = c.damaged;
            for (int& line : damaged)
                line += keyed ? 1 : 0;
            EXPECT_EQ(read.damagedLines, damaged) << what;
            std::vector<int> numbers;
            for (const RunRecord& record : read.run->records)
                numbers.push_back(record.number);
            EXPECT_EQ(numbers, c.numbers) << what;
        }
    }
}

TEST(DamagedLinesText, NamesEveryLineLeftOut) {
    // Commas join the numbers up to a last "and", and the verb follows how many there are; with no
    // damaged line the text is empty.
    const std::pair<std::vector<int>, const char*> cases[] = {
        {{}, ""},
        {{60}, "line 60 is damaged and was left out"},
        {{5, 9}, "lines 5 and 9 are damaged and were left out"},
        {{3, 5, 9}, "lines 3, 5 and 9 are damaged and were left out"},
    };
    for (const auto& [lines, text] : cases)
        EXPECT_EQ(DamagedLinesText(lines), text);
}

// The key in a journal's first line is its run's, whatever the file is called or wherever it
// is copied; a journal written before journals had a key line keeps its file name as its key.
TEST(ReadJournal, TheRunKeyIsTheFirstLinesOrForAnOldJournalItsName) {
    const std::string kRunKey = "8f14e45fceea167a5a36dedd4bea2543";
    const struct {
        const char* what;
        const char* name;
        bool keyed;
        std::string key;
    } cases[] = {
        {"a journal", "20240105-101500_ST5520_1.csv", true, kRunKey},
        {"its renamed copy", "run (1).csv", true, kRunKey},
        {"an old journal", "20240105-101500_ST5520_1.csv", false, "20240105-101500_ST5520_1"},
        {"an old journal's renamed copy", "run (1).csv", false, "run (1)"},
    };
    TempDir temp;
    for (const auto& c : cases) {
        const std::string path = (temp.path() / c.name).string();
        // Both writers get the same run key, but WriteJournal does not put it in the file. An old
        // journal is thus known by its name, "run (1)" for "run (1).csv", and its renamed copy
        // reads as another run.
        const TestRun run = SampleRun(kRunKey, 12);
        if (c.keyed)
            WriteKeyedJournal(path, run);
        else
            WriteJournal(path, run);
        const JournalRead read = ReadJournal(path);
        ASSERT_TRUE(read.run) << c.what << ": " << read.error;
        EXPECT_EQ(read.run->runKey, c.key) << c.what;
        EXPECT_EQ(read.keyed, c.keyed) << c.what;
        EXPECT_EQ(StartsWithKeyLine(path), c.keyed) << c.what;
        EXPECT_EQ(read.run->records.size(), 12u) << c.what;
        EXPECT_TRUE(read.damagedLines.empty()) << c.what;
    }
}

TEST(TestFile, ReadsBackAsWrittenAndGivesTheJournalItsStartIntervalAndEnding) {
    TempDir temp;
    const std::string journal = (temp.path() / (std::string(kKey) + ".csv")).string();
    // The test file lies beside its journal, with .test.json in place of .csv; the run key below
    // is the name without its extension.
    EXPECT_EQ(TestFilePath(journal), (temp.path() / (std::string(kKey) + ".test.json")).string());
    EXPECT_EQ(RunKeyOf(journal), kKey);

    TestRecord bare; // every optional absent
    bare.asset.id = "B";
    // Quotes and letters outside ASCII try the escaping in the JSON, and the second planned step
    // leaves its last value out, which must come back absent and not as zero.
    TestRecord measured = FullRecord("M");
    measured.place =
        MeasurementPlace{"20240105-101500 \"phases\"",
                         "motor-phases",
                         3,
                         "W-E 电",
                         {{1, "U-E", 500}, {2, "V-E", std::nullopt}, {3, "W-E 电", 1000}}};
    TestRecord unplanned = measured; // written by a program that kept no plan
    unplanned.place->plan.clear();
    for (const TestFile& file :
         {TestFile{FullRecord("电机 \"7\""), 5, 1704446100123, RunEnding::LineLost},
          TestFile{bare, 1, 42, std::nullopt},
          TestFile{measured, 1, 42, RunEnding::Stopped, {"5d41402abc4b2a76", "/data/电.sqlite"}},
          TestFile{unplanned, 1, 42, RunEnding::Interrupted},
          TestFile{bare, 1, 42, std::nullopt, {"", "postgresql://kesto@host/history"}}}) {
        // Each file overwrites the one before at the same path, so a bare record read after a full
        // one also shows that nothing of the earlier one is left.
        ASSERT_TRUE(WriteTestFile(journal, file));
        const std::optional<TestFile> read = ReadTestFile(journal);
        ASSERT_TRUE(read);
        EXPECT_EQ(Fields(read->record), Fields(file.record));
        EXPECT_EQ(read->interval, file.interval);
        EXPECT_EQ(read->startWallMs, file.startWallMs);
        EXPECT_EQ(read->ending, file.ending);
        EXPECT_EQ(read->history.id, file.history.id);
        EXPECT_EQ(read->history.location, file.history.location);
    }

    WriteJournal(journal, SampleRun(kKey, 30));
    // Interval 5 and start 77 do not match the 30 rows just written, so the checks below show that
    // the test file's word is taken over what the rows would give.
    ASSERT_TRUE(WriteTestFile(journal, {bare, 5, 77, RunEnding::Stopped}));
    const JournalRead read = ReadJournal(journal);
    ASSERT_TRUE(read.run) << read.error;
    EXPECT_EQ(read.run->interval, 5);
    EXPECT_EQ(read.run->startWallMs, 77);
    EXPECT_EQ(read.run->ending, RunEnding::Stopped);

    // JSON broken off in the middle, as a write cut short could leave it: nothing is returned, not
    // a half-filled record.
    std::ofstream(TestFilePath(journal), std::ios::trunc) << "{\"asset\": ";
    EXPECT_FALSE(ReadTestFile(journal));
}

TEST(TestFile, KeepsTheFieldsItsRecordGives) {
    TempDir temp;
    const std::string journal = (temp.path() / (std::string(kKey) + ".csv")).string();
    RecordFields every;
    // Walks the enumerators by value from 0 to Notes, so it covers the full set as long as Notes
    // comes last; a field placed after it would be missed here.
    for (unsigned field = 0; field <= static_cast<unsigned>(RecordField::Notes); ++field)
        every.Add(static_cast<RecordField>(field));
    for (const RecordFields given :
         {RecordFields{}, RecordFields{RecordField::Winding, RecordField::Insulation}, kFormFields,
          every}) {
        TestRecord record;
        record.asset.id = "M";
        // The record is given no value but the asset id, yet the marks must survive: a field can
        // be given and empty.
        record.given = given;
        ASSERT_TRUE(WriteTestFile(journal, {record, 1, 42, std::nullopt}));
        const std::optional<TestFile> read = ReadTestFile(journal);
        ASSERT_TRUE(read);
        EXPECT_TRUE(read->record.given == given);
    }
}

// A test file written before files named the fields they give replaced the asset's with all of
// its own, empty or not. Read now, it gives the asset's fields it holds a value of (the kind
// when not the default, which stood for none), so that an empty one never clears what the
// history knows; and its conditions, the test's own.
TEST(TestFile, OneWithoutItsFieldsGivesTheAssetsFieldsItHoldsAValueOf) {
    TempDir temp;
    const std::string journal = (temp.path() / (std::string(kKey) + ".csv")).string();
    struct Case {
        const char* what;
        std::function<void(Asset&)> fill;
        RecordFields assetFields;
    };
    const Case cases[] = {
        {"an asset named only", [](Asset&) {}, {}},
        {"every detail, the default kind",
         [](Asset& a) { a = FullRecord(a.id).asset; },
         {RecordField::Description, RecordField::Location, RecordField::RatedKv,
          RecordField::InsulationClass, RecordField::Winding}},
        {"a cable with its rating",
         [](Asset& a) {
             a.kind = AssetKind::Cable;
             a.ratedKv = 0.6;
         },
         {RecordField::Kind, RecordField::RatedKv}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestRecord record;
        record.asset.id = "M";
        c.fill(record.asset);
        ASSERT_TRUE(WriteTestFile(journal, {record, 1, 42, std::nullopt}));
        QFile file(QString::fromStdString(TestFilePath(journal)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        // Removing a key that is not there would do nothing, and the test would then check a new
        // file in place of an old one.
        ASSERT_TRUE(object.contains("given"));
        object.remove("given");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(object).toJson());
        file.close();

        const std::optional<TestFile> read = ReadTestFile(journal);
        ASSERT_TRUE(read);
        EXPECT_EQ(Fields(read->record), Fields(record));
        TestRecord expected = record;
        // What the reader has to work out by itself: the asset fields that hold a value, and the
        // stated conditions in every case. A kind at its default is not among them, so the full
        // record expects five asset fields and the cable two.
        expected.given = c.assetFields | kStatedConditions;
        EXPECT_TRUE(GivenFields(read->record) == GivenFields(expected));
    }
}

TEST(JournalsWithTestFile, ListsThoseNamingAnAssetOldestFirst) {
    TempDir temp;
    auto journal = [&](const std::string& key, std::optional<std::string> asset,
                       std::int64_t start) {
        const std::string path = (temp.path() / (key + ".csv")).string();
        WriteJournal(path, SampleRun(key, 3));
        if (asset) {
            EXPECT_TRUE(WriteTestFile(path, {FullRecord(*asset), 1, start, std::nullopt}));
        }
        return path;
    };
    // M1's journal is named a and starts at 3000, M2's is named b and starts at 1000, so sorting
    // by name would give the opposite order. Of the other two, c has no test file and d names no
    // asset, so neither is listed.
    const std::string later = journal("a", "M1", 3000);
    const std::string earlier = journal("b", "M2", 1000);
    journal("c", std::nullopt, 0);
    journal("d", "", 2000);
    EXPECT_EQ(JournalsWithTestFile(temp.path().string()),
              (std::vector<std::string>{earlier, later}));
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(JournalsWithTestFile((temp.path() / "none").string()).empty());
}

} // namespace
