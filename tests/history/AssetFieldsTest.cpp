// An asset's record in the history changes only in the fields a test record gives: each field
// kept when not given, changed when given, cleared when given empty; the test is judged by the
// asset as it then stands.
#include "SampleTests.h"
#include "StoreFixture.h"
#include "StoredFields.h"

#include "history/HistoryStore.h"
#include "history/TestFigures.h"

#include <functional>
#include <string>

namespace {

constexpr double kAssetReferenceC = 20;

// A field of the asset with a value other than FullRecord's, and its empty value (none for the
// kind, which always has one).
struct AssetFieldCase {
    const char* name;
    RecordField field;
    std::function<void(Asset&)> change;
    std::function<void(Asset&)> clear;
};

const AssetFieldCase kAssetFields[] = {
    {"description", RecordField::Description, [](Asset& a) { a.description = "Spare motor"; },
     [](Asset& a) { a.description.clear(); }},
    {"location", RecordField::Location, [](Asset& a) { a.location = "Store room"; },
     [](Asset& a) { a.location.clear(); }},
    {"kind", RecordField::Kind, [](Asset& a) { a.kind = AssetKind::Cable; }, nullptr},
    {"rating", RecordField::RatedKv, [](Asset& a) { a.ratedKv = 0.4; },
     [](Asset& a) { a.ratedKv.reset(); }},
    {"class", RecordField::InsulationClass,
     [](Asset& a) { a.insulationClass = InsulationClass::B; },
     [](Asset& a) { a.insulationClass.reset(); }},
    {"winding", RecordField::Winding, [](Asset& a) { a.winding = WindingType::RandomOrLowVoltage; },
     [](Asset& a) { a.winding.reset(); }},
    {"test interval", RecordField::TestInterval, [](Asset& a) { a.testIntervalMonths = 6; },
     [](Asset& a) { a.testIntervalMonths.reset(); }},
    {"procedure", RecordField::Procedure, [](Asset& a) { a.procedure = "spot"; },
     [](Asset& a) { a.procedure.clear(); }},
};

enum class Given { Not, Changed, Empty };

const char* NameOf(Given given) {
    switch (given) {
    case Given::Not:
        return "kept when not given";
    case Given::Changed:
        return "changed when given";
    case Given::Empty:
        return "cleared when given empty";
    }
    return "";
}

class AssetFieldsStore : public StoreOnBackend {};

TEST_P(AssetFieldsStore, EachFieldIsKeptChangedOrClearedAsTheSecondTestGivesIt) {
    HistoryStore store;
    ASSERT_TRUE(store.Open(NewLocation())) << store.Error().detail;
    int runs = 0;
    for (const AssetFieldCase& c : kAssetFields) {
        for (const Given given : {Given::Not, Given::Changed, Given::Empty}) {
            if (given == Given::Empty && !c.clear)
                continue;
            SCOPED_TRACE(std::string(c.name) + " " + NameOf(given));
            const std::string id = "A-" + std::to_string(runs);
            ASSERT_TRUE(store.StoreTest(FullRecord(id), SampleRun("r" + std::to_string(++runs), 5),
                                        kAssetReferenceC))
                << store.Error().detail;

            // The second record holds other values in every field but gives only its own: a
            // detail not given is not taken whatever the record holds; a plan is given by
            // holding one, so that a record without one leaves none.
            TestRecord second = FullRecord(id);
            second.given = {};
            for (const AssetFieldCase& other : kAssetFields)
                other.change(second.asset);
            second.asset.testIntervalMonths.reset();
            second.asset.procedure.clear();
            Asset expected = FullRecord(id).asset;
            if (given == Given::Changed) {
                c.change(second.asset);
                c.change(expected);
            }
            if (given == Given::Empty) {
                c.clear(second.asset);
                c.clear(expected);
            }
            if (given != Given::Not)
                second.given.Add(c.field);

            const TestRun run = SampleRun("r" + std::to_string(++runs), 600);
            const std::optional<std::int64_t> testId =
                store.StoreTest(second, run, kAssetReferenceC);
            ASSERT_TRUE(testId) << store.Error().detail;
            const std::optional<Asset> stored = store.FindAsset(id);
            ASSERT_TRUE(stored);
            EXPECT_EQ(Fields(*stored), Fields(expected));

            // The test's figures are those of the asset as it now stands.
            TestRecord judged = second;
            judged.asset = expected;
            const std::optional<StoredTest> test = store.Test(*testId);
            ASSERT_TRUE(test);
            EXPECT_EQ(Fields(test->figures),
                      Fields(FiguresOfTest(run.Figures(), judged, kAssetReferenceC)));
        }
    }
}

// The asset is judged by what the history knows of it: a test whose record gives no details
// is assessed as the asset's first one was.
TEST_P(AssetFieldsStore, ATestGivingNoDetailsIsJudgedByTheStoredAsset) {
    HistoryStore store;
    ASSERT_TRUE(store.Open(NewLocation())) << store.Error().detail;
    const TestRun first = SampleRun("first", 600);
    const std::optional<std::int64_t> firstId =
        store.StoreTest(FullRecord("M-1"), first, kAssetReferenceC);
    ASSERT_TRUE(firstId) << store.Error().detail;
    ASSERT_NE(store.Test(*firstId)->figures.acceptance.verdict, Verdict::NotAssessed);

    TestRecord bare;
    bare.asset.id = "M-1";
    bare.given = {RecordField::Insulation};
    bare.conditions.insulationC = 25;
    const TestRun second = SampleRun("second", 600, kSampleStartMs + kDayMs);
    const std::optional<std::int64_t> secondId = store.StoreTest(bare, second, kAssetReferenceC);
    ASSERT_TRUE(secondId) << store.Error().detail;
    const std::optional<StoredTest> test = store.Test(*secondId);
    ASSERT_TRUE(test);
    EXPECT_EQ(test->figures.acceptance.verdict, store.Test(*firstId)->figures.acceptance.verdict);
    EXPECT_EQ(test->figures.acceptance.criterion,
              store.Test(*firstId)->figures.acceptance.criterion);
    EXPECT_EQ(Fields(*store.FindAsset("M-1")), Fields(FullRecord("M-1").asset));
}

INSTANTIATE_TEST_SUITE_P(Backends, AssetFieldsStore,
                         testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

} // namespace
