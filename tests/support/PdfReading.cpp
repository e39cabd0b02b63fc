/*
 * Runs poppler's command-line tools on a PDF and hands back their output, each call waiting for
 * its program to end. A failed run marks the test as failed but does not stop it, so the caller
 * still gets whatever text came, perhaps none.
 */
#include "support/PdfReading.h"

#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

QString Output(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

QString PdfText(const std::string& pdf) {
    // The final "-" sends the text to standard output, where Output picks it up.
    return Output(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), QString::fromStdString(pdf), QStringLiteral("-")});
}

int PdfPageCount(const std::string& pdf) {
    const QString info = Output(QStringLiteral("pdfinfo"), {QString::fromStdString(pdf)});
    const QRegularExpressionMatch pages =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return pages.hasMatch() ? pages.captured(1).toInt() : 0;
}

void PdfPagesAsPng(const std::string& pdf, const QString& folder, const QString& name) {
    Output(QStringLiteral("pdftoppm"),
           {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
            QString::fromStdString(pdf), folder + u'/' + name});
}
