#include "history/SqliteOpening.h"

#include <QFileInfo>
#include <QUrl>
#include <QUrlQuery>

SqliteOpening WritingOpening(const QString& path) {
    return {path, QString(), false};
}

SqliteOpening ReadingOpening(const QString& path, const SqlitePlaceFacts& facts) {
    if (!ReadsAsImmutable(facts))
        return {path, QStringLiteral("QSQLITE_OPEN_READONLY"), false};
    // A URI, so that the file's name is taken as it stands whatever characters it holds.
    QUrl uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    uri.setQuery(QStringLiteral("immutable=1"));
    return {uri.toString(QUrl::FullyEncoded),
            QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"), true};
}
