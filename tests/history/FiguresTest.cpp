// The figures of a test record: temperature correction, IEEE 43 acceptance and the comparison
// with the asset's baseline and previous test.
#include "history/Acceptance.h"
#include "history/Comparison.h"
#include "history/Correction.h"
#include "history/RecordKeys.h"
#include "history/TestFigures.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr double kM = 1e6;

TEST(TemperatureFactor, HalvesForEveryTenDegreesTowardsTheReference) {
    struct Case {
        double temperatureC;
        double expected;
    };
    const Case cases[] = {{0, 0.0625}, {20, 0.25}, {40, 1.0}, {60, 4.0}, {45, 1.41421356}};
    for (const Case& c : cases)
        EXPECT_NEAR(TemperatureFactor(c.temperatureC, 40), c.expected, 1e-7) << c.temperatureC;
    EXPECT_DOUBLE_EQ(TemperatureFactor(10, 20), 0.5);
}

TEST(CorrectionFor, ReferenceByKindAndTheTypedFactorWins) {
    TestRecord record;
    record.conditions.insulationC = 20;
    EXPECT_DOUBLE_EQ(*CorrectionFor(record, 20).factor, 0.25); // machine: to 40 °C
    EXPECT_DOUBLE_EQ(CorrectionFor(record, 20).referenceC, 40);

    record.asset.kind = AssetKind::Cable;
    EXPECT_DOUBLE_EQ(*CorrectionFor(record, 20).factor, 1.0); // cable: to the setting
    EXPECT_DOUBLE_EQ(*CorrectionFor(record, 30).factor, 0.5);

    record.conditions.typedFactor = 1.7;
    const Correction typed = CorrectionFor(record, 20);
    EXPECT_DOUBLE_EQ(*typed.factor, 1.7);
    EXPECT_TRUE(typed.typed);

    TestRecord unknown; // no temperature, no factor: no corrected value at all
    EXPECT_FALSE(CorrectionFor(unknown, 20).factor);
}

Asset Machine(std::optional<WindingType> winding, std::optional<InsulationClass> insulation,
              std::optional<double> kv = std::nullopt) {
    Asset asset;
    asset.id = "M1";
    asset.kind = AssetKind::RotatingMachine;
    asset.winding = winding;
    asset.insulationClass = insulation;
    asset.ratedKv = kv;
    return asset;
}

TEST(MinimumResistance, ByWindingType) {
    EXPECT_DOUBLE_EQ(*MinimumResistance(WindingType::Pre1970OrField, 6.6), 7.6 * kM);
    EXPECT_FALSE(MinimumResistance(WindingType::Pre1970OrField, std::nullopt));
    EXPECT_DOUBLE_EQ(*MinimumResistance(WindingType::FormWoundAc, 6.6), 100 * kM);
    EXPECT_DOUBLE_EQ(*MinimumResistance(WindingType::RandomOrLowVoltage, 0.4), 5 * kM);
    EXPECT_DOUBLE_EQ(MinimumPolarisationIndex(InsulationClass::A), 1.5);
    for (InsulationClass c : {InsulationClass::B, InsulationClass::F, InsulationClass::H})
        EXPECT_DOUBLE_EQ(MinimumPolarisationIndex(c), 2.0);
}

TEST(AssessAcceptance, AtEachBoundary) {
    using W = WindingType;
    using C = InsulationClass;
    struct Case {
        Asset asset;
        std::optional<double> r1min;
        std::optional<double> pi;
        Verdict expected;
        const char* why;
    };
    const Case cases[] = {
        {Machine(W::FormWoundAc, C::F), 100 * kM, 2.0, Verdict::Pass, "both exactly at minimum"},
        {Machine(W::FormWoundAc, C::F), 99.99 * kM, 3.0, Verdict::Fail, "R just below 100 MΩ"},
        {Machine(W::FormWoundAc, C::F), 200 * kM, 1.99, Verdict::Fail, "PI just below 2.0"},
        {Machine(W::FormWoundAc, C::A), 200 * kM, 1.5, Verdict::Pass, "class A needs 1.5"},
        {Machine(W::FormWoundAc, C::A), 200 * kM, 1.49, Verdict::Fail, "class A below 1.5"},
        {Machine(W::FormWoundAc, C::B), 200 * kM, 1.5, Verdict::Fail, "class B needs 2.0"},
        {Machine(W::FormWoundAc, C::H), 200 * kM, 2.0, Verdict::Pass, "class H needs 2.0"},
        {Machine(W::RandomOrLowVoltage, C::F), 5 * kM, 2.5, Verdict::Pass, "random: 5 MΩ"},
        {Machine(W::RandomOrLowVoltage, C::F), 4.9 * kM, 2.5, Verdict::Fail, "random below"},
        {Machine(W::Pre1970OrField, C::B, 13.8), 14.8 * kM, 2.0, Verdict::Pass, "kV + 1"},
        {Machine(W::Pre1970OrField, C::B, 13.8), 14.7 * kM, 2.0, Verdict::Fail, "below kV + 1"},
        {Machine(W::Pre1970OrField, C::B), 1e9, 2.5, Verdict::NotAssessed, "kV unknown"},
        {Machine(W::FormWoundAc, C::F), 5000 * kM, 1.2, Verdict::Fail, "5,000 MΩ: PI applies"},
        {Machine(W::FormWoundAc, C::F), 5001 * kM, 1.2, Verdict::Pass, "above 5,000 MΩ: waived"},
        {Machine(W::FormWoundAc, C::F), 6000 * kM, std::nullopt, Verdict::Pass, "waived, no PI"},
        {Machine(W::FormWoundAc, C::F), 200 * kM, std::nullopt, Verdict::NotAssessed,
         "a 1 min test: PI unknown"},
        {Machine(W::FormWoundAc, C::F), 50 * kM, std::nullopt, Verdict::Fail,
         "R fails without a PI"},
        {Machine(W::FormWoundAc, std::nullopt), 200 * kM, 3.0, Verdict::NotAssessed,
         "class unknown"},
        {Machine(W::FormWoundAc, C::F), std::nullopt, 3.0, Verdict::NotAssessed,
         "no corrected R1min"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AssessAcceptance(c.asset, c.r1min, c.pi, 1000).verdict, c.expected) << c.why;
}

TEST(AssessAcceptance, TheWaiverIsReported) {
    const Acceptance waived = AssessAcceptance(
        Machine(WindingType::FormWoundAc, InsulationClass::F), 8000 * kM, 1.1, 1000);
    EXPECT_EQ(waived.criterion, Criterion::Ieee43);
    EXPECT_TRUE(waived.piWaived);
    EXPECT_FALSE(waived.piMet);
    EXPECT_EQ(waived.resistanceMet, true);
}

Asset Apparatus(AssetKind kind, std::optional<double> ratedKv) {
    Asset asset;
    asset.kind = kind;
    asset.ratedKv = ratedKv;
    // Details of a machine's winding play no part for other kinds.
    asset.winding = WindingType::RandomOrLowVoltage;
    asset.insulationClass = InsulationClass::A;
    return asset;
}

struct NetaCase {
    const char* name;
    AssetKind kind;
    std::optional<double> ratedKv;
    std::optional<double> r1minAt20;
    std::optional<double> testVolts;
    Verdict verdict;
    NotAssessedWhy why;
};

void PrintTo(const NetaCase& c, std::ostream* out) {
    *out << c.name;
}

class NetaAcceptance : public testing::TestWithParam<NetaCase> {};

TEST_P(NetaAcceptance, ByRatedVoltageTestVoltageAndMinimum) {
    const NetaCase& c = GetParam();
    const Acceptance acceptance =
        AssessAcceptance(Apparatus(c.kind, c.ratedKv), c.r1minAt20, 1.0, c.testVolts);
    EXPECT_EQ(acceptance.criterion, Criterion::NetaTable100_1);
    EXPECT_EQ(acceptance.verdict, c.verdict);
    EXPECT_EQ(acceptance.why, c.why);
    EXPECT_FALSE(acceptance.minimumPi) << "NETA's table has no PI minimum";
}

using K = AssetKind;
using V = Verdict;
using W = NotAssessedWhy;
INSTANTIATE_TEST_SUITE_P(
    Table100_1, NetaAcceptance,
    testing::Values(
        NetaCase{"Rated250AtMinimum", K::Cable, 0.25, 25 * kM, 500, V::Pass, W::None},
        NetaCase{"Rated250BelowMinimum", K::Cable, 0.25, 24.9 * kM, 500, V::Fail, W::None},
        NetaCase{"Rated250TestedAt250", K::Cable, 0.25, 1000 * kM, 250, V::NotAssessed,
                 W::TestedBelowTableVoltage},
        NetaCase{"Rated251AsksAThousandVolts", K::Transformer, 0.251, 1000 * kM, 500,
                 V::NotAssessed, W::TestedBelowTableVoltage},
        NetaCase{"Rated600AtMinimum", K::Transformer, 0.6, 100 * kM, 1000, V::Pass, W::None},
        NetaCase{"Rated600BelowMinimum", K::Transformer, 0.6, 99.9 * kM, 1000, V::Fail, W::None},
        NetaCase{"Rated1000AtMinimum", K::Other, 1.0, 100 * kM, 1000, V::Pass, W::None},
        NetaCase{"Rated1001Asks500Megohms", K::Other, 1.001, 499 * kM, 1000, V::Fail, W::None},
        NetaCase{"Rated2500AtMinimum", K::Cable, 2.5, 500 * kM, 1000, V::Pass, W::None},
        NetaCase{"RatedAbove2500", K::Cable, 2.501, 10000 * kM, 1000, V::NotAssessed,
                 W::RatedAboveTable},
        NetaCase{"RatingUnknown", K::Cable, std::nullopt, 1000 * kM, 1000, V::NotAssessed, W::None},
        NetaCase{"TestVoltageUnknown", K::Cable, 0.4, 1000 * kM, std::nullopt, V::NotAssessed,
                 W::None},
        NetaCase{"NoReading", K::Cable, 0.4, std::nullopt, 1000, V::NotAssessed, W::None}),
    [](const testing::TestParamInfo<NetaCase>& info) { return std::string(info.param.name); });

TEST(NetaMinimumFor, GivesTheTestVoltageTheTableAsks) {
    EXPECT_DOUBLE_EQ(NetaMinimumFor(250)->testVolts, 500);
    EXPECT_DOUBLE_EQ(NetaMinimumFor(251)->testVolts, 1000);
    EXPECT_DOUBLE_EQ(NetaMinimumFor(2500)->minimumOhms, 500 * kM);
    EXPECT_FALSE(NetaMinimumFor(2501));
}

TEST(Compare, FlagsAFallBelowTheShareOfTheBaseline) {
    struct Case {
        double now;
        double share;
        bool flagged;
    };
    const Case cases[] = {
        {499, 0.5, true}, {500, 0.5, false}, {700, 0.75, true}, {1000, 0.5, false}};
    for (const Case& c : cases) {
        const Comparison comparison =
            Compare({c.now * kM, 2.0}, TrendFigures{1000 * kM, 4.0}, std::nullopt, c.share);
        EXPECT_EQ(comparison.belowBaseline, c.flagged) << c.now << " " << c.share;
    }
    const Comparison comparison =
        Compare({500 * kM, 3.0}, TrendFigures{1000 * kM, 4.0}, TrendFigures{400 * kM, 2.0}, 0.5);
    EXPECT_DOUBLE_EQ(*comparison.fromBaseline->r1minPercent, -50.0);
    EXPECT_DOUBLE_EQ(*comparison.fromBaseline->piPercent, -25.0);
    EXPECT_DOUBLE_EQ(*comparison.fromPrevious->r1minPercent, 25.0);
    EXPECT_DOUBLE_EQ(*comparison.fromPrevious->piPercent, 50.0);

    // Without a corrected value on either side there is no change and no flag.
    const Comparison unknown =
        Compare({std::nullopt, 2.0}, TrendFigures{1000 * kM, std::nullopt}, std::nullopt, 0.5);
    EXPECT_FALSE(unknown.fromBaseline->r1minPercent);
    EXPECT_FALSE(unknown.fromBaseline->piPercent);
    EXPECT_FALSE(unknown.belowBaseline);
}

TEST(FiguresOfTest, CorrectsTheMinuteReadingsAndJudgesOnTheCorrectedOne) {
    RunFigures run;
    run.r60 = 800 * kM;
    run.r600 = 1600 * kM;
    run.pi = 2.0;
    TestRecord record;
    record.asset = Machine(WindingType::FormWoundAc, InsulationClass::F);
    record.conditions.insulationC = 20; // K = 0.25: 200 MΩ at 40 °C
    TestFigures figures = FiguresOfTest(run, record, 20);
    EXPECT_DOUBLE_EQ(*figures.r1minCorrected, 200 * kM);
    EXPECT_DOUBLE_EQ(*figures.r10minCorrected, 400 * kM);
    EXPECT_DOUBLE_EQ(*figures.r1min, 800 * kM);
    EXPECT_EQ(figures.acceptance.verdict, Verdict::Pass);

    record.conditions.insulationC = 0; // K = 1/16: 50 MΩ at 40 °C, below 100 MΩ
    figures = FiguresOfTest(run, record, 20);
    EXPECT_EQ(figures.acceptance.verdict, Verdict::Fail);
}

TEST(RecordKeys, EveryChoiceReadsBackFromItsKey) {
    for (AssetKind v :
         {AssetKind::RotatingMachine, AssetKind::Cable, AssetKind::Transformer, AssetKind::Other})
        EXPECT_EQ(AssetKindFromKey(KeyOf(v)), v);
    for (InsulationClass v :
         {InsulationClass::A, InsulationClass::B, InsulationClass::F, InsulationClass::H})
        EXPECT_EQ(InsulationClassFromKey(KeyOf(v)), v);
    for (WindingType v :
         {WindingType::Pre1970OrField, WindingType::FormWoundAc, WindingType::RandomOrLowVoltage})
        EXPECT_EQ(WindingTypeFromKey(KeyOf(v)), v);
    for (TestPurpose v : {TestPurpose::Commissioning, TestPurpose::Routine,
                          TestPurpose::AfterRepair, TestPurpose::Troubleshooting})
        EXPECT_EQ(TestPurposeFromKey(KeyOf(v)), v);
    for (RunEnding v : {RunEnding::Stopped, RunEnding::LineLost, RunEnding::Interrupted,
                        RunEnding::StopUnconfirmed})
        EXPECT_EQ(RunEndingFromKey(KeyOf(v)), v);
    for (Verdict v : {Verdict::Pass, Verdict::Fail, Verdict::NotAssessed})
        EXPECT_EQ(VerdictFromKey(KeyOf(v)), v);
    EXPECT_FALSE(AssetKindFromKey("motor"));
    EXPECT_FALSE(InsulationClassFromKey("a"));
}

} // namespace
