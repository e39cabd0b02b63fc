/*
 * Turns the text given to --listen into an address and port, or into a message that says what is
 * wrong with it. The text is split at its last colon, the port is checked first, then the host,
 * and exactly one of the two parts of ListenChoice is filled.
 */
#include "web/ListenAddress.h"

#include <QString>

namespace {

constexpr char kNotAnAddress[] =
    " is not an IP address: give the address to listen on (0.0.0.0 or [::] for all of this "
    "machine's), or localhost";

std::string FormatError(const std::string& text) {
    return "--listen takes ADDR:PORT, such as " + std::string(kDefaultListen) +
           " or [::1]:8080, not " + text;
}

} // namespace

ListenChoice ParseListenAddress(const std::string& text) {
    const QString listen = QString::fromStdString(text);
    // The last colon, since an IPv6 host has its own: "[::1]:8080" gives the host "[::1]" and the
    // port 8080.
    const qsizetype colon = listen.lastIndexOf(':');
    bool numeric = false;
    const uint port = colon < 0 ? 0 : listen.mid(colon + 1).toUInt(&numeric);
    // A colon at 0 means an empty host, as in ":8080", which is refused too.
    if (colon <= 0 || !numeric || port > 65535)
        return {std::nullopt, FormatError(text)};
    const QString hostText = listen.left(colon);
    // An IPv6 address is written in brackets, so that its colons are not read as the port's.
    const bool bracketed = hostText.startsWith('[') && hostText.endsWith(']');
    QHostAddress host;
    if (hostText.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        host = QHostAddress(QHostAddress::LocalHost);
    else if (!host.setAddress(bracketed ? hostText.mid(1, hostText.size() - 2) : hostText))
        // A name other than localhost may lead anywhere.
        return {std::nullopt, hostText.toStdString() + kNotAnAddress};
    else if ((host.protocol() == QAbstractSocket::IPv6Protocol) != bracketed)
        return {std::nullopt, FormatError(text)};
    return {ListenAddress{host, static_cast<quint16>(port)}, {}};
}
