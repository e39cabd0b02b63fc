#pragma once
#include <optional>
#include <string>

// The certificate chain and private key HTTPS is served with, as PEM texts.
struct TlsPem {
    std::string certificateChain;
    std::string privateKey;
};

// The certificate (with its chain after it) and private key kesto-web serves HTTPS with, both
// PEM files, read and checked to make a TLS connection together.
struct TlsLoaded {
    std::optional<TlsPem> pem;
    std::string error; // why not, naming the file
};

TlsLoaded LoadTlsFiles(const std::string& certificatePath, const std::string& keyPath);
