/*
 * Answers a report request by running a separate program and reading back the file it writes. The
 * cheap answers come first: a failing history, an unknown test and HEAD all return before a folder
 * or process is made. After that, the program's exit decides between the PDF, 404 and 500.
 */
#include "web/ReportRoute.h"

#include "cli/ExitCodes.h"
#include "cli/ReportProgram.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <string>

namespace {

// A report of a test of several draws a page per point: seconds, not minutes.
constexpr int kReportTimeoutMs = 120000;

HttpReply PdfReply(std::int64_t testId, QByteArray pdf) {
    HttpReply reply{HttpReply::Status::Ok, "application/pdf", std::move(pdf), {}};
    reply.headers.emplace_back(
        "Content-Disposition",
        QStringLiteral("inline; filename=\"test-%1.pdf\"").arg(testId).toLatin1());
    return reply;
}

// 500. Why goes to standard error only: it names folders and the history's location.
HttpReply ReportFailed(const std::string& why) {
    std::fprintf(stderr, "kesto-web: %s\n", why.c_str());
    return TextReply(HttpReply::Status::InternalServerError,
                     QStringLiteral("The report could not be made; kesto-web's standard error "
                                    "says why."));
}

} // namespace

HttpReply ReportRoute(WebContext& context, std::int64_t testId) {
    const bool known = context.store.Test(testId).has_value();
    // Asked after the lookup, whose failure it tells, and before `known` is used, so that a
    // history that cannot be read is not answered as a missing test.
    if (context.store.Failed())
        return HistoryFailedReply(context.store, context.title);
    if (!known)
        return NotFoundReply();
    if (context.headOnly) {
        // What GET would answer, but for its length: only making the report tells it.
        HttpReply headers = PdfReply(testId, {});
        headers.lengthUnknown = true;
        return headers;
    }
    // Removed with the report in it on every return, so the PDF is read into memory before the
    // reply leaves.
    const QTemporaryDir folder;
    if (!folder.isValid())
        return ReportFailed("no temporary folder for the report: " +
                            folder.errorString().toStdString());
    const QString out = folder.filePath(QStringLiteral("report.pdf"));
    QProcess report;
    // The arguments go as a list, without a shell, so a location holding spaces stays one
    // argument.
    report.start(ReportProgram(), {"--read-only", "--test", QString::number(testId), "--database",
                                   QString::fromStdString(context.location), "--out", out});
    // Also false when the program could not be started, so that ends in the 500 below too.
    const bool finished = report.waitForFinished(kReportTimeoutMs);
    if (!finished)
        report.kill();
    // The test was there a moment ago, but the program reads the history for itself and may no
    // longer find it: that is a 404, not a failure.
    if (finished && report.exitStatus() == QProcess::NormalExit &&
        report.exitCode() == kExitNotFound)
        return NotFoundReply();
    QFile pdf(out);
    if (!finished || report.exitStatus() != QProcess::NormalExit || report.exitCode() != 0 ||
        !pdf.open(QIODevice::ReadOnly))
        return ReportFailed(
            "the report of test " + std::to_string(testId) +
            " could not be made: " + report.readAllStandardError().trimmed().toStdString());
    return PdfReply(testId, pdf.readAll());
}
