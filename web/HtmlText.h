#pragma once
#include <QJsonObject>
#include <QString>
#include <string_view>

// Values written into a page: every one goes through these, whatever it holds.

// The text with &, <, >, " and ' as character references: safe between tags and in a quoted
// attribute.
QString HtmlEscaped(const QString& text);
QString HtmlEscaped(std::string_view utf8);
inline QString HtmlEscaped(const char* utf8) {
    return HtmlEscaped(std::string_view(utf8));
}

// The object as JSON for a <script type="application/json"> element, with <, > and & written
// as \u escapes: nothing in the data ("</script>", "<!--") can end the element early.
QString ScriptJson(const QJsonObject& object);
