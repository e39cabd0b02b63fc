/*
 * Judges an insulation test by one of two criteria, picked by the kind of asset: winding
 * resistance with polarisation index for rotating machines, a table of minimums by rated voltage
 * for the rest. Data that is missing leaves the verdict undecided instead of failing the asset.
 * The table's terms are worked out in one place, so that a fresh assessment and the explanation of
 * a stored one agree.
 */
#include "history/Acceptance.h"

#include <array>

namespace {

constexpr double kMegohm = 1.0e6;

// ANSI/NETA ATS and MTS, Table 100.1, the rows up to the 1,000 V this instrument gives.
constexpr std::array<NetaMinimum, 4> kNetaTable = {{
    {250, 500, 25 * kMegohm},
    {600, 1000, 100 * kMegohm},
    {1000, 1000, 100 * kMegohm},
    {2500, 1000, 500 * kMegohm},
}};

// An empty optional does not equal false, so a missing reading or index neither fails the asset
// nor counts as met.
Acceptance AssessByIeee43(const Asset& asset, std::optional<double> r1minAt40,
                          std::optional<double> pi) {
    Acceptance result;
    if (asset.winding)
        result.minimumOhms = MinimumResistance(*asset.winding, asset.ratedKv);
    if (asset.insulationClass)
        result.minimumPi = MinimumPolarisationIndex(*asset.insulationClass);
    if (result.minimumOhms && r1minAt40)
        result.resistanceMet = *r1minAt40 >= *result.minimumOhms;
    // Exactly at the limit the index still counts. Once waived, piMet stays unset, so a low index
    // cannot fail the asset.
    result.piWaived = r1minAt40 && *r1minAt40 > kPiWaivedAboveOhms;
    if (!result.piWaived && result.minimumPi && pi)
        result.piMet = *pi >= *result.minimumPi;

    // A criterion that fails decides at once; a pass needs every criterion that applies met.
    if (result.resistanceMet == false || result.piMet == false)
        result.verdict = Verdict::Fail;
    else if (result.resistanceMet && (result.piWaived || result.piMet))
        result.verdict = Verdict::Pass;
    return result;
}

// What NETA's table says of the asset and the test voltage, short of the reading: the minimum,
// the voltage asked, and why the test cannot be assessed, if so.
Acceptance NetaTerms(const Asset& asset, std::optional<double> testVolts) {
    Acceptance terms;
    terms.criterion = Criterion::NetaTable100_1;
    if (!asset.ratedKv)
        return terms;
    // The rating is in kV and the table in volts: 0.48 becomes 480 and takes the 600 V row, while
    // 4.16 becomes 4160 and has no row.
    const std::optional<NetaMinimum> row = NetaMinimumFor(*asset.ratedKv * 1000);
    if (!row) {
        terms.why = NotAssessedWhy::RatedAboveTable;
        return terms;
    }
    terms.minimumOhms = row->minimumOhms;
    terms.tableTestVolts = row->testVolts;
    // An unknown test voltage gives no reason here. The minimum is already set, so it is reported
    // even when the test voltage was too low.
    if (testVolts && *testVolts < row->testVolts)
        terms.why = NotAssessedWhy::TestedBelowTableVoltage;
    return terms;
}

Acceptance AssessByNeta(const Asset& asset, std::optional<double> r1minAt20,
                        std::optional<double> testVolts) {
    Acceptance result = NetaTerms(asset, testVolts);
    if (!result.minimumOhms || !testVolts || result.why != NotAssessedWhy::None || !r1minAt20)
        return result;
    result.resistanceMet = *r1minAt20 >= *result.minimumOhms;
    result.verdict = *result.resistanceMet ? Verdict::Pass : Verdict::Fail;
    return result;
}

} // namespace

Criterion CriterionFor(AssetKind kind) {
    return kind == AssetKind::RotatingMachine ? Criterion::Ieee43 : Criterion::NetaTable100_1;
}

std::optional<double> MinimumResistance(WindingType winding, std::optional<double> ratedKv) {
    switch (winding) {
    case WindingType::Pre1970OrField:
        if (!ratedKv)
            return std::nullopt;
        // A 4.16 kV winding needs 5.16 megohms. This is the one winding type whose minimum depends
        // on the rating.
        return (*ratedKv + 1.0) * kMegohm;
    case WindingType::FormWoundAc:
        return 100.0 * kMegohm;
    case WindingType::RandomOrLowVoltage:
        return 5.0 * kMegohm;
    }
    return std::nullopt;
}

double MinimumPolarisationIndex(InsulationClass insulationClass) {
    return insulationClass == InsulationClass::A ? 1.5 : 2.0;
}

// The rows must stay in ascending order, since the first that covers the rating wins. Limits are
// inclusive: 250 V takes the first row, 251 V the second.
std::optional<NetaMinimum> NetaMinimumFor(double ratedVolts) {
    for (const NetaMinimum& row : kNetaTable)
        if (ratedVolts <= row.ratedUpToVolts)
            return row;
    return std::nullopt;
}

// The resistance is passed on as it comes, so the caller must have corrected it to 40 degrees for
// a rotating machine and to 20 for other kinds.
Acceptance AssessAcceptance(const Asset& asset, std::optional<double> r1minCorrected,
                            std::optional<double> pi, std::optional<double> testVolts) {
    return CriterionFor(asset.kind) == Criterion::Ieee43
               ? AssessByIeee43(asset, r1minCorrected, pi)
               : AssessByNeta(asset, r1minCorrected, testVolts);
}

// Fills in the terms around a stored result without judging it again: the verdict stays, and so
// does a minimum already stored with it.
void ExplainStoredAcceptance(Acceptance& stored, const Asset& asset,
                             std::optional<double> testVolts) {
    stored.criterion = CriterionFor(asset.kind);
    if (stored.criterion != Criterion::NetaTable100_1)
        return;
    const Acceptance terms = NetaTerms(asset, testVolts);
    stored.tableTestVolts = terms.tableTestVolts;
    // A test stored before other kinds were assessed has no minimum of its own.
    if (!stored.minimumOhms)
        stored.minimumOhms = terms.minimumOhms;
    if (stored.verdict == Verdict::NotAssessed)
        stored.why = terms.why;
}
