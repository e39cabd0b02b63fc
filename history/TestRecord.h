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

struct TestRecord {
    Asset asset;
    TestConditions conditions;
};
