/*
 * Translates between URLs and the values that routes work with: segments, test numbers and days.
 * Parsers of single values return nothing for bad input and leave the reply to the caller.
 */
#include "web/RequestPath.h"

#include "cli/Options.h"

#include <QByteArray>
#include <QRegularExpression>

QStringList PathSegments(const QUrl& url) {
    // Kept encoded until after the split; decoded earlier, the %2F in "/asset/A%2FB" would cut the
    // ID in two.
    const QString path = url.path(QUrl::FullyEncoded);
    QStringList segments = path.split('/');
    // The path begins with "/": the empty text before it is no segment.
    if (!segments.isEmpty() && segments.front().isEmpty())
        segments.removeFirst();
    for (QString& segment : segments)
        segment = QString::fromUtf8(QByteArray::fromPercentEncoding(segment.toLatin1()));
    return segments;
}

QString PathSegmentOf(std::string_view utf8) {
    return QString::fromLatin1(
        QByteArray(utf8.data(), static_cast<qsizetype>(utf8.size())).toPercentEncoding());
}

std::optional<std::int64_t> TestIdOf(const QString& segment) {
    // At most 18 digits: every such number fits a 64-bit integer.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
    if (!digits.match(segment).hasMatch())
        return std::nullopt;
    return segment.toLongLong();
}

std::optional<int> WithinDaysOf(const QUrlQuery& query) {
    const QString key = QStringLiteral("within");
    // Only a missing key gives the default. "?within=" is present but empty, fails as a number and
    // gives nothing.
    if (!query.hasQueryItem(key))
        return kDefaultWithinDays;
    bool numeric = false;
    const int days = query.queryItemValue(key).toInt(&numeric);
    if (!numeric || days < 0 || days > kMostWithinDays)
        return std::nullopt;
    return days;
}
