#pragma once
#include "history/TestRecord.h"

#include <optional>

// Acceptance of a test by the criterion for its kind of asset.
// - Rotating machines, by IEEE 43-2013: the 1 min insulation resistance corrected to 40 °C
//   against the minimum for the winding type, and the polarisation index against the minimum for
//   the insulation class, waived when that resistance exceeds 5,000 MΩ.
// - Every other kind, by the minimum insulation resistance of NETA's acceptance and maintenance
//   testing standards (ANSI/NETA ATS and MTS, Table 100.1): by the rated voltage, a test
//   voltage and the minimum 1 min resistance corrected to 20 °C. Ratings above 2,500 V ask a test
//   voltage this instrument cannot give, so they are not assessed; neither is a test made below
//   the table's voltage.

enum class Verdict {
    Pass,
    Fail,
    NotAssessed, // a figure or asset detail the criterion needs is missing, or see NotAssessedWhy
    // A test of several that did not measure every point it planned, or whose plan is not
    // known: never a pass (ProcedureResult.h). A measurement itself is never incomplete.
    Incomplete,
};

enum class Criterion { Ieee43, NetaTable100_1 };

// Why a test was not assessed, besides a figure or detail that is missing.
enum class NotAssessedWhy {
    None,
    RatedAboveTable,         // NETA: rated above 2,500 V, beyond the instrument's test voltages
    TestedBelowTableVoltage, // NETA: tested below the voltage the table asks for the rating
};

inline constexpr double kPiWaivedAboveOhms = 5.0e9;

struct Acceptance {
    Verdict verdict = Verdict::NotAssessed;
    Criterion criterion = Criterion::Ieee43;
    NotAssessedWhy why = NotAssessedWhy::None;
    std::optional<double> minimumOhms;    // corrected R1min: IEEE 43 at 40 °C, NETA at 20 °C
    std::optional<double> minimumPi;      // IEEE 43, from the insulation class
    std::optional<double> tableTestVolts; // NETA: the test voltage the table asks
    bool piWaived = false;
    std::optional<bool> resistanceMet; // nothing: not assessed
    std::optional<bool> piMet;         // nothing: not assessed or waived
};

Criterion CriterionFor(AssetKind kind);

// The minimum R1min at 40 °C in ohms: kV + 1 MΩ for windings before 1970 and field windings
// (rated kV needed), 100 MΩ for form-wound AC windings after 1970, 5 MΩ for random-wound ones
// and form-wound ones below 1 kV.
std::optional<double> MinimumResistance(WindingType winding, std::optional<double> ratedKv);

// 1.5 for class A, 2.0 for B, F and H.
double MinimumPolarisationIndex(InsulationClass insulationClass);

// A row of NETA Table 100.1 that this instrument can test to.
struct NetaMinimum {
    double ratedUpToVolts;
    double testVolts;
    double minimumOhms;
};
// The row for a rated voltage; nothing above 2,500 V.
std::optional<NetaMinimum> NetaMinimumFor(double ratedVolts);

Acceptance AssessAcceptance(const Asset& asset, std::optional<double> r1minCorrected,
                            std::optional<double> pi, std::optional<double> testVolts);

// What a stored verdict leaves out, from the asset and the test voltage: the criterion of the
// asset's kind, NETA's minimum and test voltage, and, for a test not assessed, why.
void ExplainStoredAcceptance(Acceptance& stored, const Asset& asset,
                             std::optional<double> testVolts);
