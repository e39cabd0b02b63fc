#pragma once
#include <optional>
#include <string>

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

// The place of one measurement in a test of several (a procedure's step); absent for a test of
// one run.
struct MeasurementPlace {
    std::string testKey;   // shared by the measurements of one test (a procedure run)
    std::string procedure; // the procedure's name, e.g. "motor-phases"
    int step = 1;          // 1 for the first step
    std::string point;     // the measuring point, e.g. "U-E"
};

struct TestRecord {
    Asset asset;
    TestConditions conditions;
    std::optional<MeasurementPlace> place{}; // initialised: see Asset's plan
};
