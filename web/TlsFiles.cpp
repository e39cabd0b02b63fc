#include "web/TlsFiles.h"

#include <QEventLoop>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>

namespace {

constexpr qint64 kMostKeyBytes = 1 << 20;
constexpr int kHandshakeLimitMs = 5000;

// Whether a browser could make a TLS connection with this configuration: a handshake with
// itself on a loopback port. A key that is not the certificate's is read without complaint,
// and only a handshake finds it out; without this the program would say it serves while every
// connection failed.
bool HandshakeWorks(const QSslConfiguration& configuration) {
    QSslServer server;
    server.setSslConfiguration(configuration);
    if (!server.listen(QHostAddress::LocalHost, 0))
        return true; // nothing to try it on; the listen that matters says what is wrong
    QSslSocket client;
    client.setPeerVerifyMode(QSslSocket::VerifyNone);
    QEventLoop loop;
    QObject::connect(&client, &QSslSocket::encrypted, &loop, &QEventLoop::quit);
    QObject::connect(&client, &QAbstractSocket::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(kHandshakeLimitMs, &loop, &QEventLoop::quit);
    client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), server.serverPort());
    loop.exec();
    return client.isEncrypted();
}

} // namespace

TlsLoaded LoadTlsFiles(const std::string& certificatePath, const std::string& keyPath) {
    const QList<QSslCertificate> chain =
        QSslCertificate::fromPath(QString::fromStdString(certificatePath), QSsl::Pem);
    if (chain.isEmpty() || chain.front().isNull())
        return {std::nullopt,
                "--tls-cert " + certificatePath + ": no PEM certificate can be read from it"};
    QFile file(QString::fromStdString(keyPath));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMostKeyBytes)
        return {std::nullopt,
                "--tls-key " + keyPath + ": cannot be read: " + file.errorString().toStdString()};
    const QByteArray pem = file.readAll();
    QSslKey key;
    for (const QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec}) {
        key = QSslKey(pem, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull())
            break;
    }
    if (key.isNull())
        return {std::nullopt, "--tls-key " + keyPath +
                                  ": no unencrypted RSA or EC private key in PEM can be read "
                                  "from it"};
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain(chain);
    configuration.setPrivateKey(key);
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    if (!HandshakeWorks(configuration))
        return {std::nullopt, "--tls-key " + keyPath + " is not the key of --tls-cert " +
                                  certificatePath + ": no TLS connection can be made with them"};
    // As the server's TLS library reads them: the chain, and the key in PEM however it came.
    TlsPem served;
    for (const QSslCertificate& certificate : chain)
        served.certificateChain += certificate.toPem().toStdString();
    served.privateKey = key.toPem().toStdString();
    return {std::move(served), {}};
}
