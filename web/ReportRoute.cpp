#include "web/ReportRoute.h"

#include "cli/ExitCodes.h"
#include "cli/ReportProgram.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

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

} // namespace

HttpReply ReportRoute(WebContext& context, std::int64_t testId) {
    const bool known = context.store.Test(testId).has_value();
    if (context.store.Failed())
        return HistoryFailedReply(context.store);
    if (!known)
        return NotFoundReply();
    if (context.headOnly) {
        // What GET would answer, but for its length: only making the report tells it.
        HttpReply headers = PdfReply(testId, {});
        headers.lengthUnknown = true;
        return headers;
    }
    const QTemporaryDir folder;
    if (!folder.isValid())
        return TextReply(
            HttpReply::Status::InternalServerError,
            QStringLiteral("no temporary folder for the report: %1").arg(folder.errorString()));
    const QString out = folder.filePath(QStringLiteral("report.pdf"));
    QProcess report;
    report.start(ReportProgram(), {"--read-only", "--test", QString::number(testId), "--database",
                                   QString::fromStdString(context.location), "--out", out});
    const bool finished = report.waitForFinished(kReportTimeoutMs);
    if (!finished)
        report.kill();
    if (finished && report.exitStatus() == QProcess::NormalExit &&
        report.exitCode() == kExitNotFound)
        return NotFoundReply();
    QFile pdf(out);
    if (!finished || report.exitStatus() != QProcess::NormalExit || report.exitCode() != 0 ||
        !pdf.open(QIODevice::ReadOnly))
        return TextReply(HttpReply::Status::InternalServerError,
                         QStringLiteral("The report could not be made: %1")
                             .arg(QString::fromUtf8(report.readAllStandardError()).trimmed()));
    return PdfReply(testId, pdf.readAll());
}
