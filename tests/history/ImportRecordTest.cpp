// The record a journal is imported under: what its test file knows of the run, with what the
// caller adds; the instrument's own words about the run never replaced by a caller's.
#include "SampleTests.h"
#include "StoredFields.h"

#include "history/HistoryStore.h"
#include "history/ImportRecord.h"
#include "history/JournalFiles.h"
#include "history/PendingImport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Checks which values an imported run is stored under when its test file, the caller and the run
// itself disagree. Three builders make records whose values clash; the table test passes them to
// RecordOfImport and compares the record chosen with one put together by hand. The second test
// goes the whole way through ImportJournal and an open HistoryStore that already knows the asset,
// then reads the test and the asset back.
constexpr double kImportReferenceC = 20;

// What a run's test file holds: the record of a run made with a few asset options, at 1000 V,
// as the second step of a procedure.
TestRecord InTestFile() {
    TestRecord record = FullRecord("M-1");
    record.conditions.instrument = "ST5520_000123";
    record.conditions.testVolts = 1000;
    record.place = MeasurementPlace{"phases-1", "motor-phases", 2, "V-E"};
    // The set names two fields though FullRecord fills in more, so the merge can be followed in
    // it: with the options' rated voltage and insulation temperature added, it must grow by just
    // one.
    record.given = {RecordField::Description, RecordField::Insulation};
    return record;
}

// What `kesto-cli import --asset ID --kv 0.4 --temperature 25` gives.
TestRecord FromOptions(const std::string& assetId) {
    TestRecord record;
    record.asset.id = assetId;
    record.asset.ratedKv = 0.4;
    record.conditions.insulationC = 25;
    record.given = {RecordField::RatedKv, RecordField::Insulation};
    return record;
}

// What a form gives: every field, with the instrument connected now and its voltage.
TestRecord FromForm(const std::string& assetId) {
    TestRecord record = FullRecord(assetId);
    record.asset.description = "Typed in the form";
    record.conditions.operatorName = "B. Form";
    // Instrument and voltage differ from the test file's ST5520_000123 and 1000, so a form value
    // that slipped through the merge would show in the comparison.
    record.conditions.instrument = "ST5520_999999";
    record.conditions.testVolts = 250;
    return record;
}

TEST(RecordOfImport, TheJournalsKnowledgeWithWhatTheCallerAdds) {
    const TestRun run = SampleRun("20240105-101500_ST5520_000456", 10);
    // The key ends in 000456 while the run's own instrument is 000123. The case without a test
    // file expects 000123, so an instrument parsed from the key would fail it.
    ASSERT_EQ(run.instrument, "ST5520_000123");
    struct Case {
        const char* what;
        bool testFile;
        std::optional<TestRecord> given;
        std::function<std::optional<TestRecord>()> expected;
    };
    const Case cases[] = {
        {"nothing given: the test file's record as it stands", true, std::nullopt,
         [] { return InTestFile(); }},
        {"the same asset named: the options given added to the test file's", true,
         FromOptions("M-1"),
         [] {
             TestRecord expected = InTestFile();
             expected.asset.ratedKv = 0.4;
             expected.conditions.insulationC = 25;
             expected.given.Add(RecordField::RatedKv);
             return std::optional(expected);
         }},
        {"another asset named: none of the file's asset, all of its test", true, FromOptions("M-2"),
         [] {
             TestRecord expected = InTestFile();
             // The asset is replaced whole, and the given set with it: keeping the file's
             // Description mark would credit M-2 with a detail of M-1. Instrument, 1000 V and
             // place stay, as they describe the run and not the asset.
             expected.asset = FromOptions("M-2").asset;
             expected.given = FromOptions("M-2").given;
             expected.conditions.insulationC = 25;
             return std::optional(expected);
         }},
        {"a form: its fields, but the journal's instrument, voltage and place", true,
         FromForm("M-1"),
         [] {
             TestRecord expected = FromForm("M-1");
             expected.conditions.instrument = "ST5520_000123";
             expected.conditions.testVolts = 1000;
             expected.place = InTestFile().place;
             return std::optional(expected);
         }},
        {"no test file: the instrument the journal is named after, no voltage", false,
         FromForm("M-1"),
         [] {
             TestRecord expected = FromForm("M-1");
             expected.conditions.instrument = "ST5520_000123";
             // The form's 250 V is dropped too: without a test file nothing states the voltage
             // this run was made at.
             expected.conditions.testVolts.reset();
             return std::optional(expected);
         }},
        {"no test file, nothing given: none", false, std::nullopt,
         [] { return std::optional<TestRecord>(); }},
        {"a record naming no asset: none", true, FromOptions(""),
         [] { return std::optional<TestRecord>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<TestFile> file =
            c.testFile ? std::optional(TestFile{InTestFile(), 1, run.startWallMs, std::nullopt})
                       : std::nullopt;
        const std::optional<TestRecord> chosen = RecordOfImport(file, c.given, run);
        const std::optional<TestRecord> expected = c.expected();
        // Ends the test on a mismatch, since the lines below dereference both; when both are empty
        // there is nothing more to compare.
        ASSERT_EQ(chosen.has_value(), expected.has_value());
        if (!chosen)
            continue;
        EXPECT_EQ(Fields(*chosen), Fields(*expected));
        // Compared apart from the values, because a record can hold the right figures and still
        // mark the wrong fields as given.
        EXPECT_TRUE(GivenFields(*chosen) == GivenFields(*expected));
    }
}

// A cable is judged by NETA's minimum for its test voltage: a journal imported with its asset
// named keeps the voltage its test file knows, and is assessed.
TEST(ImportJournal, ACableNamedOnImportIsJudgedAtItsJournalsTestVoltage) {
    TempDir temp;
    HistoryStore store;
    ASSERT_TRUE(store.Open((temp.path() / "h.sqlite").string())) << store.Error().detail;
    TestRecord cable;
    cable.asset.id = "C-1";
    cable.asset.kind = AssetKind::Cable;
    cable.asset.ratedKv = 0.6;
    cable.given = {RecordField::Kind, RecordField::RatedKv};
    // Stored first so that the history already knows C-1 as a cable rated 0.6 kV; the caller's
    // record below gives neither fact.
    ASSERT_TRUE(store.StoreTest(cable, SampleRun("first", 60), kImportReferenceC))
        << store.Error().detail;

    const std::string key = "20240106-101500_ST5520_000123";
    const std::string path = (temp.path() / (key + ".csv")).string();
    const TestRun run = SampleRun(key, 60, kSampleStartMs + kDayMs);
    WriteJournal(path, run);
    TestRecord inFile = FullRecord("C-1");
    inFile.conditions.instrument = "ST5520_000123";
    inFile.conditions.testVolts = 1000;
    // The asset values FullRecord fills in are not marked as given, so they must leave the stored
    // kind and rating alone; the checks on the asset at the end depend on this.
    inFile.given = {RecordField::Insulation};
    ASSERT_TRUE(WriteTestFile(path, {inFile, 1, run.startWallMs, RunEnding::Stopped}));

    TestRecord named; // `import --asset C-1`
    named.asset.id = "C-1";
    named.given = {};
    const ImportResult result = ImportJournal(store, path, named, kImportReferenceC);
    ASSERT_EQ(result.outcome, ImportOutcome::Stored) << result.detail;
    const std::optional<StoredTest> test = store.Test(*result.testId);
    ASSERT_TRUE(test);
    EXPECT_EQ(test->conditions.testVolts, 1000);
    EXPECT_EQ(test->conditions.instrument, "ST5520_000123");
    EXPECT_EQ(test->conditions.insulationC, inFile.conditions.insulationC);
    EXPECT_EQ(test->figures.acceptance.criterion, Criterion::NetaTable100_1);
    EXPECT_NE(test->figures.acceptance.verdict, Verdict::NotAssessed);
    const std::optional<Asset> asset = store.FindAsset("C-1");
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->kind, AssetKind::Cable);
    EXPECT_EQ(asset->ratedKv, 0.6);
}

} // namespace
