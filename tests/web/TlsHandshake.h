#pragma once
#include <QtGlobal>
#include <string>
#include <vector>

// A TLS handshake with the server by `openssl s_client` with the options given (-tls1_2,
// -cipher ...), as the server answered it.
struct TlsHandshake {
    bool made = false;
    std::string protocol; // "TLSv1.2", "TLSv1.3" when made
    std::string cipher;   // OpenSSL's name of the suite when made
    std::string said;     // what s_client said
};
TlsHandshake TryTlsHandshake(quint16 port, const std::vector<std::string>& options);
