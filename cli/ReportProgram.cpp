/*
 * Takes the kesto-report beside the program only if it is executable; the build-time fallback path
 * is returned unchecked.
 */
#include "cli/ReportProgram.h"

#include <QCoreApplication>
#include <QFileInfo>

#ifndef KESTO_REPORT_FALLBACK
#error "KESTO_REPORT_FALLBACK names where the report program is installed"
#endif

QString ReportProgram() {
    const QString beside = QCoreApplication::applicationDirPath() + "/kesto-report";
    return QFileInfo(beside).isExecutable() ? beside : QStringLiteral(KESTO_REPORT_FALLBACK);
}
