#include "web/TlsFiles.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>

namespace {

constexpr qint64 kMostKeyBytes = 1 << 20;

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
    return {configuration, {}};
}
