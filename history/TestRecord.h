#pragma once
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

// What an engineer writes on a test form besides the readings: which asset, why it was tested,
// under which conditions and with which instrument. The readings and figures live beside it.

enum class AssetKind { RotatingMachine, Cable, Transformer, Other };

enum class InsulationClass { A, B, F, H };

// The three rows of the IEEE 43-2013 table of minimum insulation resistance.
enum class WindingType {
    Pre1970OrField,     // windings made before about 1970, and all field windings
    FormWoundAc,        // form-wound AC windings made after about 1970
    RandomOrLowVoltage, // random-wound windings, and form-wound windings below 1 kV
};

enum class TestPurpose { Commissioning, Routine, AfterRepair, Troubleshooting };

struct Asset {
    std::string id; // required to store a test
    std::string description;
    std::string location;
    AssetKind kind = AssetKind::RotatingMachine;
    std::optional<double> ratedKv;
    std::optional<InsulationClass> insulationClass;
    std::optional<WindingType> winding;
    // The plan of its tests, added after the fields above; their initialisers let a list of
    // those fields alone build an asset without a plan.
    // How often the asset is to be tested, in calendar months; none: no tests are planned.
    std::optional<int> testIntervalMonths{};
    std::string procedure{}; // the procedure its next test uses; empty: none chosen
};

struct TestConditions {
    TestPurpose purpose = TestPurpose::Routine;
    std::string operatorName;
    std::optional<double> ambientC;
    std::optional<double> insulationC; // the insulation's own temperature: the correction's T
    std::optional<double> humidityPercent;
    std::string instrument; // the identity reply of the instrument
    std::optional<double> testVolts;
    std::string calibrationDue; // YYYY-MM-DD; empty when not known
    // A temperature correction factor the engineer typed; it wins over the computed one.
    std::optional<double> typedFactor;
    std::string notes;
};

// A step of a test of several as its procedure planned it, measured or not.
struct PlannedStep {
    int step = 1;             // 1 for the first step
    std::string point;        // the measuring point, e.g. "U-E"
    std::optional<int> volts; // none: not known
    bool operator==(const PlannedStep&) const = default;
};

// The place of one measurement in a test of several (a procedure's step); absent for a test of
// one run.
struct MeasurementPlace {
    std::string testKey;   // shared by the measurements of one test (a procedure run)
    std::string procedure; // the procedure's name, e.g. "motor-phases"
    int step = 1;          // 1 for the first step
    std::string point;     // the measuring point, e.g. "U-E"
    // Every step the test was to measure, carried by each of its measurements so that the test
    // knows what it lacks however few of them were stored. Empty: not known (a measurement
    // stored before plans were kept), and a test whose plan is not known never passes.
    std::vector<PlannedStep> plan{};
};

// The fields of a record that its maker may give or leave as they are known already: the
// asset's as stored in the history, a test's as its journal's test file holds them.
enum class RecordField : unsigned {
    // The asset's details.
    Description,
    Location,
    Kind,
    RatedKv,
    InsulationClass,
    Winding,
    // The asset's plan.
    TestInterval,
    Procedure,
    // The test's conditions that the engineer states (the instrument states the rest).
    Purpose,
    Operator,
    Ambient,
    Insulation,
    Humidity,
    CalibrationDue,
    TypedFactor,
    Notes,
};

// A set of record fields.
class RecordFields {
public:
    constexpr RecordFields() = default;
    constexpr RecordFields(std::initializer_list<RecordField> fields) {
        for (const RecordField field : fields)
            Add(field);
    }
    constexpr bool Has(RecordField field) const { return (m_bits & Bit(field)) != 0; }
    constexpr void Add(RecordField field) { m_bits |= Bit(field); }
    constexpr void Add(RecordFields fields) { m_bits |= fields.m_bits; }
    constexpr bool operator==(const RecordFields&) const = default;
    friend constexpr RecordFields operator|(RecordFields a, RecordFields b) {
        a.Add(b);
        return a;
    }

private:
    static constexpr std::uint32_t Bit(RecordField field) {
        return std::uint32_t{1} << static_cast<unsigned>(field);
    }
    std::uint32_t m_bits = 0;
};

inline constexpr RecordFields kAssetDetails = {
    RecordField::Description, RecordField::Location,        RecordField::Kind,
    RecordField::RatedKv,     RecordField::InsulationClass, RecordField::Winding};
inline constexpr RecordFields kStatedConditions = {
    RecordField::Purpose,     RecordField::Operator, RecordField::Ambient,
    RecordField::Insulation,  RecordField::Humidity, RecordField::CalibrationDue,
    RecordField::TypedFactor, RecordField::Notes};
// What a form gives: every field it shows, the asset's details and the test's conditions; an
// asset's plan only the one who plans gives.
inline constexpr RecordFields kFormFields = kAssetDetails | kStatedConditions;

struct TestRecord {
    Asset asset;
    TestConditions conditions;
    std::optional<MeasurementPlace> place{}; // initialised: see Asset's plan
    // The fields this record gives; the asset's others keep what the history holds of them
    // when the test is stored (an asset the history does not know takes them as they are here).
    // A plan the record holds is given whatever this says; its fields here give an empty one.
    RecordFields given = kFormFields;
};

// The fields `record` gives: those it says, and its plan where it holds one.
inline RecordFields GivenFields(const TestRecord& record) {
    RecordFields given = record.given;
    if (record.asset.testIntervalMonths)
        given.Add(RecordField::TestInterval);
    if (!record.asset.procedure.empty())
        given.Add(RecordField::Procedure);
    return given;
}
