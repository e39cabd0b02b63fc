/*
 * Runs the openssl command line's client against a port of this machine and reads from its text
 * whether a handshake was made, and with which protocol and cipher. A client that does not end in
 * 20 seconds is killed and told of as no handshake.
 */
#include "TlsHandshake.h"

#include <QProcess>
#include <QRegularExpression>

namespace {

// A field of s_client's brief summary ("Protocol version: TLSv1.3").
std::string SummaryField(const QString& said, const QString& name) {
    // The multiline option lets ^ and $ match at each line: "Protocol version: TLSv1.3" gives
    // "TLSv1.3". The name goes into the pattern unescaped, so it must hold no regex characters.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^%1: (\\S+)$").arg(name),
                           QRegularExpression::MultilineOption)
            .match(said);
    return match.hasMatch() ? match.captured(1).toStdString() : std::string();
}

} // namespace

TlsHandshake TryTlsHandshake(quint16 port, const std::vector<std::string>& options) {
    // -brief: the summary of a handshake made; the end of its input ends the connection.
    QStringList arguments = {"s_client", "-connect",    QStringLiteral("127.0.0.1:%1").arg(port),
                             "-brief",   "-no_ign_eof", "-nocommands"};
    for (const std::string& option : options)
        arguments.append(QString::fromStdString(option));
    QProcess client;
    // Summary and errors come as one text, whichever stream carries them.
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start(QStringLiteral("openssl"), arguments);
    client.closeWriteChannel();
    TlsHandshake handshake;
    if (!client.waitForFinished(20000)) {
        client.kill();
        // Collects the killed process before its QProcess goes.
        client.waitForFinished();
        handshake.said = "openssl s_client did not end";
        return handshake;
    }
    const QString said = QString::fromUtf8(client.readAll());
    handshake.said = said.toStdString();
    handshake.made = said.contains(QStringLiteral("CONNECTION ESTABLISHED"));
    if (handshake.made) {
        handshake.protocol = SummaryField(said, QStringLiteral("Protocol version"));
        handshake.cipher = SummaryField(said, QStringLiteral("Ciphersuite"));
    }
    return handshake;
}
