// The commands that use the history: import, history, report, baseline and due.
#include "cli/Commands.h"
#include "cli/DueOutput.h"
#include "cli/ExitCodes.h"
#include "cli/HistoryOutput.h"
#include "cli/ReportProgram.h"
#include "engine/Format.h"
#include "engine/RunRecorder.h"
#include "history/HistorySettings.h"
#include "history/HistoryStore.h"
#include "history/PendingImport.h"
#include "history/StoreErrorText.h"
#include "history/TestComparisons.h"

#include <QDateTime>
#include <QProcess>
#include <cstdio>

namespace {

// A --database on the command line wins over the one in the settings.
std::string DatabaseOf(const Options& options, const HistorySettings& settings) {
    return options.database ? *options.database : settings.DatabaseInUse();
}

// Says why the history failed; the exit status for it.
int HistoryFailed(const HistoryStore& store) {
    Fail(StoreErrorText(store.Error(), store.ShownLocation()));
    return kExitNoHistory;
}

// Read is for commands that can do their work on a history they may not write; Write is the
// default of OpenHistory.
enum class Use { Write, Read };

// Opens the history the options name and stores the runs whose journals are still waiting for
// it, as every start of either program does; false after saying why. A command that only reads
// takes a history that cannot be written as it is, read-only, its waiting journals kept.
bool OpenHistory(HistoryStore& store, const std::string& location, double otherReferenceC,
                 Use use = Use::Write) {
    if (!(use == Use::Read ? store.OpenForReading(location) : store.Open(location))) {
        HistoryFailed(store);
        return false;
    }
    // The test is on how the history opened, not on `use`: a reading command whose history is
    // writable stores the waiting journals too. A failure here is reported but still returns true,
    // so the command goes on with the history it has opened.
    if (!store.IsReadOnly() &&
        ImportPendingJournals(store, RunRecorder::DefaultJournalFolder(), otherReferenceC).failed)
        HistoryFailed(store);
    return true;
}

} // namespace

int RunImportCommand(const Options& options) {
    const HistorySettings settings = HistorySettings::Load();
    HistoryStore store;
    if (!OpenHistory(store, DatabaseOf(options, settings), settings.otherReferenceC))
        return kExitNoHistory;
    // Without an asset the whole record is left out, so the other test details given on the
    // command line count only together with --asset. A journal that names no asset itself then
    // ends as NoAsset.
    const std::optional<TestRecord> record =
        options.record.asset.id.empty() ? std::nullopt : std::optional(options.record);
    // Each file is tried whatever became of the one before, and the status keeps the gravest
    // outcome. An unreadable file gives 6 and a failing history 7; the max() keeps a later
    // unreadable file from lowering 7 to 6. A warning or a journal already stored leaves the
    // status as it is, so importing the same file twice still exits 0.
    int exit = kExitDone;
    for (const std::string& file : options.operands) {
        const ImportResult result = ImportJournal(store, file, record, settings.otherReferenceC);
        if (!result.warning.empty())
            Fail("warning: " + file + ": " + result.warning);
        switch (result.outcome) {
        case ImportOutcome::Stored:
            std::printf("%s: stored as test %lld\n", file.c_str(),
                        static_cast<long long>(result.testId.value_or(0)));
            break;
        case ImportOutcome::AlreadyStored:
            std::printf("%s: already stored\n", file.c_str());
            break;
        case ImportOutcome::NoAsset:
            Fail(file + ": the journal names no asset; attach it with --asset ASSET");
            exit = std::max<int>(exit, kExitFileRefused);
            break;
        case ImportOutcome::InUse:
        case ImportOutcome::Unreadable:
            Fail(file + ": " + result.detail);
            exit = std::max<int>(exit, kExitFileRefused);
            break;
        case ImportOutcome::StoreFailed:
            Fail(file + ": " + StoreErrorText(store.Error(), store.ShownLocation()));
            exit = kExitNoHistory;
            break;
        }
    }
    std::fflush(stdout);
    return exit;
}

int RunHistoryCommand(const Options& options) {
    const HistorySettings settings = HistorySettings::Load();
    HistoryStore store;
    if (!OpenHistory(store, DatabaseOf(options, settings), settings.otherReferenceC, Use::Read))
        return kExitNoHistory;
    const std::string& assetId = options.operands.front();
    const std::optional<Asset> asset = store.FindAsset(assetId);
    // Has to come before the test for an empty result: a failed read would otherwise be reported
    // as an unknown asset, status 8 in place of 7.
    if (store.Failed())
        return HistoryFailed(store);
    if (!asset) {
        Fail("no asset '" + assetId + "' in the history at " + store.ShownLocation());
        return kExitNotFound;
    }
    const std::vector<StoredTest> tests = store.Tests(assetId);
    if (store.Failed())
        return HistoryFailed(store);
    // The outputs pair tests[i] with comparisons[i], so the two lists must keep the same length
    // and order.
    const std::vector<Comparison> comparisons = CompareTests(tests, settings.baselineShare);
    const std::string text = options.json ? HistoryJson(*asset, tests, comparisons)
                                          : HistoryText(*asset, tests, comparisons);
    // The table holds percent signs, as in "-12 %", which printf would take for conversions if the
    // text were its format.
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
    return kExitDone;
}

int RunBaselineCommand(const Options& options) {
    const HistorySettings settings = HistorySettings::Load();
    HistoryStore store;
    // Opened for writing, since marking changes the history; one that can only be read is no use
    // here.
    if (!OpenHistory(store, DatabaseOf(options, settings), settings.otherReferenceC))
        return kExitNoHistory;
    // Read without a check: --test is mandatory for this command, so the options must hold an ID
    // by now.
    const std::int64_t id = *options.testId;
    // Looked up before marking, to tell an unknown ID (8) from a failing history (7) and to have
    // the asset's name for the message.
    const std::optional<StoredTest> test = store.Test(id);
    if (store.Failed())
        return HistoryFailed(store);
    if (!test) {
        Fail(Format("no test %lld in the history at %s", static_cast<long long>(id),
                    store.ShownLocation().c_str()));
        return kExitNotFound;
    }
    if (!store.MarkBaseline(id))
        return HistoryFailed(store);
    std::printf("test %lld is now the baseline of %s\n", static_cast<long long>(id),
                test->assetId.c_str());
    std::fflush(stdout);
    return kExitDone;
}

int RunDueCommand(const Options& options) {
    const HistorySettings settings = HistorySettings::Load();
    HistoryStore store;
    if (!OpenHistory(store, DatabaseOf(options, settings), settings.otherReferenceC, Use::Read))
        return kExitNoHistory;
    // An empty list is an answer, not an error: it is printed like any other and the status is 0.
    const std::vector<DueAsset> due =
        store.DueWithin(options.withinDays, QDateTime::currentMSecsSinceEpoch());
    if (store.Failed())
        return HistoryFailed(store);
    const std::string text =
        options.json ? DueJson(due, options.withinDays) : DueText(due, options.withinDays);
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
    return kExitDone;
}

// A report is drawn with the window's plot, which needs widgets: kesto-report does it.
int RunReportCommand(const Options& options) {
    const QString program = ReportProgram();
    QStringList arguments = {"--out", QString::fromStdString(options.out)};
    if (options.testId)
        arguments << "--test" << QString::number(*options.testId);
    else
        arguments << "--asset" << QString::fromStdString(options.reportAsset);
    // The location is settled here and always passed on, so the report is drawn from the history
    // that the other commands would use with the same options.
    arguments << "--database"
              << QString::fromStdString(DatabaseOf(options, HistorySettings::Load()));
    QProcess report;
    report.setProcessChannelMode(QProcess::ForwardedChannels);
    report.start(program, arguments);
    // Waits without a time limit, as a report may take long. The wait fails when the program
    // cannot be started; a crash shows only in exitStatus(), and exitCode() means nothing after
    // one.
    if (!report.waitForFinished(-1) || report.exitStatus() != QProcess::NormalExit) {
        Fail("the report program " + program.toStdString() + " could not be run");
        return kExitFileRefused;
    }
    // Passed on unchanged, so scripts read the report program's status by the meanings in
    // cli/ExitCodes.h.
    return report.exitCode();
}
