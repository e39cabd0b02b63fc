#pragma once
#include <string>

// What the history remembers between sessions (QSettings, organisation and application "Kesto",
// as the window's other settings). Keys:
//   history/database          string  where the history is kept: empty for the SQLite file in
//                                     the data folder, a file path, or a postgresql:// URI
//                                     (never with a password: libpq's password or service file
//                                     supplies it)
//   history/otherReferenceC   double  reference temperature for cables, transformers and other
//                                     kinds (rotating machines: 40 °C, fixed by IEEE 43)
//   history/baselineShare     double  flag a test whose corrected R1min falls below this share
//                                     of the baseline's
//   history/stepVoltageDrop   double  flag a step-voltage step whose R falls by more than this
//                                     share from the step before (practice commonly uses 25 %)
//   history/phaseRatio        double  flag phases whose highest corrected R1min exceeds this
//                                     many times the lowest (no standard gives a number)
// KESTO_DATABASE in the environment wins over the stored database setting.
struct HistorySettings {
    std::string database;
    double otherReferenceC = 20.0;
    double baselineShare = 0.5;
    double stepVoltageDrop = 0.25;
    double phaseRatio = 2.0;

    static HistorySettings Load();
    void Save() const;
    // The database to open: KESTO_DATABASE when set, else the stored setting.
    std::string DatabaseInUse() const;
};
