#pragma once
#include <QSslConfiguration>
#include <optional>
#include <string>

// The certificate (with its chain after it) and private key kesto-web serves HTTPS with, both
// PEM files: TLS 1.2 or later, no certificate asked of the browser.
struct TlsLoaded {
    std::optional<QSslConfiguration> configuration;
    std::string error; // why not, naming the file
};

TlsLoaded LoadTlsFiles(const std::string& certificatePath, const std::string& keyPath);
