/*
 * Converts between UTF-8 bytes and the toolkit's QString, and between the line breaks of each.
 * Scanning single bytes works because UTF-8 never uses the CR or LF value inside a longer
 * character.
 */
#include "framework/TextCodec.h"

namespace framework {

QString ToQString(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string FromQString(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), static_cast<size_t>(utf8.size()));
}

QString ToDisplayLines(const std::string& bytes, bool& pendingCr) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        // With "a\r" and then "\nb" as pieces, the CR gives the break and this LF is dropped, so
        // the second piece shows as "b".
        if (c == '\n' && pendingCr) {
            pendingCr = false; // second half of a CR LF already shown as a break
            continue;
        }
        pendingCr = (c == '\r');
        out.push_back(c == '\r' ? '\n' : c);
    }
    return ToQString(out);
}

std::string FromDisplayLines(const QString& text) {
    const std::string utf8 = FromQString(text);
    std::string out;
    out.reserve(utf8.size() + utf8.size() / 16);
    for (const char c : utf8) {
        if (c == '\n')
            out += "\r\n";
        else
            out.push_back(c);
    }
    return out;
}

} // namespace framework
