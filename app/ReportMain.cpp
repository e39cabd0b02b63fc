// kesto-report: the PDF report of a stored test or of an asset's history, from the command line.
// It draws with the window's plot, so it runs a QApplication, on the offscreen platform unless
// the caller chose one: no display is needed.
#include "app/RuntimeDirectory.h"
#include "app/StoredReports.h"
#include "history/HistorySettings.h"
#include "history/HistoryStore.h"
#include "history/StoreErrorText.h"

#include <QApplication>
#include <QCommandLineParser>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// What the exit status says; kesto-cli passes it on.
enum ReportExit : int {
    // These numbers are repeated in the help text in main and read by the calling program, so a
    // change has to be made in all of these places.
    kDone = 0,
    kUsage = 2,
    kNotWritten = 6,
    kNotFound = 8,
    kNoHistory = 7,
};

// Returns the code it is given, so that main can report and leave in one statement.
int Fail(int code, const std::string& message) {
    std::fprintf(stderr, "kesto-report: %s\n", message.c_str());
    return code;
}

} // namespace

int main(int argc, char** argv) {
    // Has to happen before the QApplication is made, which reads the variable to choose its
    // platform plugin. A value the caller has set, even an empty one, is left alone.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    EnsureRuntimeDirectory();
    // The settings (database, the flags' limits) are the window's own.
    QCoreApplication::setOrganizationName(QStringLiteral("Kesto"));
    QCoreApplication::setApplicationName(QStringLiteral("Kesto"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KESTO_VERSION));
    QApplication application(argc, argv);
    // Must follow the QApplication: on Unix its constructor applies the user's locale, which would
    // undo this. The "C" locale keeps the point as the decimal sign in the C library's number
    // functions.
    std::setlocale(LC_NUMERIC, "C");

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes the PDF report of a stored test or of an asset's history.\n"
        "Exit status: 0 done, 2 usage error, 6 the file could not be written, 7 the history "
        "cannot be opened or read, 8 no such test or asset."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption database(
        QStringLiteral("database"),
        QStringLiteral("The history: a SQLite file or a postgresql:// URI (default: the "
                       "window's setting)."),
        QStringLiteral("URI"));
    const QCommandLineOption test(QStringLiteral("test"), QStringLiteral("The test's ID."),
                                  QStringLiteral("ID"));
    const QCommandLineOption asset(QStringLiteral("asset"),
                                   QStringLiteral("The asset whose history is reported."),
                                   QStringLiteral("ASSET"));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("The PDF file to write."),
                                 QStringLiteral("FILE.pdf"));
    const QCommandLineOption readOnly(
        QStringLiteral("read-only"),
        QStringLiteral("Opens the history for reading only, as kesto-web does: nothing is made, "
                       "migrated or written; a history at another schema version is refused."));
    parser.addOptions({database, test, asset, out, readOnly});
    // parse() and not process(), which would end the program itself with Qt's own exit status on
    // an error. Help and version are therefore answered by hand below.
    if (!parser.parse(QCoreApplication::arguments()))
        return Fail(kUsage, parser.errorText().toStdString());
    // Help and version come before the check of the required options, so that either can be given
    // alone.
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return kDone;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("kesto-report %s\n", KESTO_VERSION);
        return kDone;
    }
    // Equal means both or neither: --test and --asset together are refused just as none of them
    // is.
    if (parser.isSet(test) == parser.isSet(asset) || !parser.isSet(out) ||
        !parser.positionalArguments().isEmpty())
        return Fail(kUsage, "give --test ID or --asset ASSET, and --out FILE.pdf");
    bool numeric = false;
    // Without --test the value is empty, which gives 0 and leaves `numeric` false; that is why the
    // check below also asks whether the option was set. "12a" is refused too.
    const qlonglong testId = parser.value(test).toLongLong(&numeric);
    if (parser.isSet(test) && !numeric)
        return Fail(kUsage, "--test takes a test's number");

    const HistorySettings settings = HistorySettings::Load();
    // --database replaces the location only; the other settings still apply to the report.
    const std::string location =
        parser.isSet(database) ? parser.value(database).toStdString() : settings.DatabaseInUse();
    HistoryStore store;
    if (!(parser.isSet(readOnly) ? store.OpenReadOnly(location) : store.OpenForReading(location)))
        return Fail(kNoHistory, StoreErrorText(store.Error(), store.ShownLocation()));
    const std::string path = parser.value(out).toStdString();
    // A test's report takes the settings whole, an asset's only the baseline share.
    const ReportOutcome outcome =
        parser.isSet(test) ? WriteStoredTestReport(store, testId, settings, path)
                           : WriteStoredAssetReport(store, parser.value(asset).toStdString(),
                                                    settings.baselineShare, path);
    switch (outcome) {
    case ReportOutcome::Written:
        return kDone;
    case ReportOutcome::NotFound:
        return Fail(kNotFound,
                    (parser.isSet(test) ? "no test " + std::to_string(testId)
                                        : "no asset " + parser.value(asset).toStdString()) +
                        " in the history at " + store.ShownLocation());
    case ReportOutcome::StoreFailed:
        // The history was opened but failed while the report was made, so this gives the same
        // status as a failed opening.
        return Fail(kNoHistory, StoreErrorText(store.Error(), store.ShownLocation()));
    case ReportOutcome::NotWritten:
        // Leaves the switch for the return at the end, which also covers a value outside the
        // enumerators.
        break;
    }
    return Fail(kNotWritten, "cannot write " + path);
}
