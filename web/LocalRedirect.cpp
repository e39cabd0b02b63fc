/*
 * Vets the path a browser is sent back to and writes the 303 that sends it: a doubtful path is
 * replaced whole, while the bytes of an accepted one are only encoded.
 */
#include "web/LocalRedirect.h"

#include <QUrl>

namespace {

bool HasControlCharacter(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

// Whether `text` could reach another site or hide a header line.
bool Risky(const QString& text) {
    return HasControlCharacter(text) || text.contains('\\') || text.contains(QLatin1String("//"));
}

} // namespace

QString LocalPath(const QString& next) {
    // Decoded once, and only to be checked: "/%2Fhost" holds no "//" as it stands but reads
    // "//host" here, so it becomes "/".
    const QString decoded = QUrl::fromPercentEncoding(next.toUtf8());
    const bool local = next.startsWith('/') && !Risky(next) && !Risky(decoded);
    return local ? next : QStringLiteral("/");
}

HttpReply Redirect(const QString& location) {
    QByteArray written;
    for (const char byte : location.toUtf8()) {
        const auto code = static_cast<unsigned char>(byte);
        // A percent sign passes as it is, so a path already encoded is not encoded twice; a line
        // feed becomes %0A.
        if (code <= 0x20 || code >= 0x7F)
            written += '%' + QByteArray::number(code, 16).rightJustified(2, '0').toUpper();
        else
            written += byte;
    }
    HttpReply reply = TextReply(HttpReply::Status::SeeOther,
                                QStringLiteral("See %1").arg(QLatin1String(written)));
    reply.headers.emplace_back("Location", written);
    return reply;
}
