/*
 * Makes text and JSON fit to stand in a page by replacing the characters to which HTML gives a
 * meaning.
 */
#include "web/HtmlText.h"

#include "engine/Utf8Text.h"

#include <QJsonDocument>

QString HtmlEscaped(const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
    // One pass over the input, so the & of an inserted reference is not escaped again: < becomes
    // &lt; and not &amp;lt;.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            escaped += QStringLiteral("&amp;");
            break;
        case '<':
            escaped += QStringLiteral("&lt;");
            break;
        case '>':
            escaped += QStringLiteral("&gt;");
            break;
        case '"':
            escaped += QStringLiteral("&quot;");
            break;
        case '\'':
            escaped += QStringLiteral("&#39;");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

QString HtmlEscaped(std::string_view utf8) {
    return HtmlEscaped(QStringOfUtf8(utf8));
}

QString ScriptJson(const QJsonObject& object) {
    // Those characters stand only inside JSON strings, where the escapes mean the same.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact))
        .replace('<', QStringLiteral("\\u003c"))
        .replace('>', QStringLiteral("\\u003e"))
        .replace('&', QStringLiteral("\\u0026"));
}
