/*
 * Reads and writes the history's settings through QSettings, and lets an environment variable
 * stand in for the stored database.
 */
#include "history/HistorySettings.h"

#include <QSettings>
#include <cstdlib>

namespace {

QSettings Store() {
    return QSettings(QStringLiteral("Kesto"), QStringLiteral("Kesto"));
}

} // namespace

HistorySettings HistorySettings::Load() {
    const QSettings settings = Store();
    // Its members hold the defaults, which serve as fallback for number keys that were not saved
    // yet.
    HistorySettings loaded;
    loaded.database = settings.value("history/database").toString().toStdString();
    loaded.otherReferenceC =
        settings.value("history/otherReferenceC", loaded.otherReferenceC).toDouble();
    loaded.baselineShare = settings.value("history/baselineShare", loaded.baselineShare).toDouble();
    loaded.stepVoltageDrop =
        settings.value("history/stepVoltageDrop", loaded.stepVoltageDrop).toDouble();
    loaded.phaseRatio = settings.value("history/phaseRatio", loaded.phaseRatio).toDouble();
    return loaded;
}

void HistorySettings::Save() const {
    QSettings settings = Store();
    // The member is saved, not DatabaseInUse(), so a database given by the environment does not
    // end up in the settings.
    settings.setValue("history/database", QString::fromStdString(database));
    settings.setValue("history/otherReferenceC", otherReferenceC);
    settings.setValue("history/baselineShare", baselineShare);
    settings.setValue("history/stepVoltageDrop", stepVoltageDrop);
    settings.setValue("history/phaseRatio", phaseRatio);
}

std::string HistorySettings::DatabaseInUse() const {
    const char* fromEnvironment = std::getenv("KESTO_DATABASE");
    // A variable that is set but empty counts as not set.
    return fromEnvironment && *fromEnvironment ? fromEnvironment : database;
}
