#pragma once
#include "web/ListenAddress.h"

#include <optional>
#include <string>
#include <vector>

// What the server lets a client have, so that no client, however many or slow, takes more.
struct ServerLimits {
    unsigned maxHeaderBytes = 16384; // the request line and headers; beyond: 431
    unsigned maxBodyBytes = 16384;   // a request's body (only POST /login takes one); beyond: 413
    unsigned maxConnections = 1024;  // open at once, in all
    unsigned maxConnectionsPerAddress = 64;
    unsigned idleTimeoutSeconds = 30;   // a connection sending nothing that long is closed
    unsigned headerTimeoutSeconds = 10; // the TLS handshake, request line, headers and body
    unsigned threads = 4;               // the worker threads that make pages
};

// kesto-web's command line: [--database URI] [--listen ADDR:PORT] [--tls-cert FILE --tls-key
// FILE] [--users FILE] [--title TEXT] [the limits] [--help] [--version]. An address other
// machines reach is served only with TLS and a users file.
struct WebOptions {
    std::optional<std::string> database; // none: KESTO_DATABASE, else the window's setting
    ListenAddress listen;
    std::optional<std::string> tlsCertificate; // PEM files; both or neither
    std::optional<std::string> tlsKey;
    std::optional<std::string> users; // with it, every page asks for a login
    ServerLimits limits;
    std::optional<std::string> title; // what pages call the history; none: HistoryTitle()
    bool help = false;
    bool version = false;
};

struct ParsedWebOptions {
    WebOptions options;
    std::string error; // a usage error, said in one line; empty when the line is understood
};

// The value of an option given as "--name VALUE" or "--name=VALUE" at `at`, which moves past it;
// nothing when the argument there is not that option with a value.
std::optional<std::string> OptionValue(const std::vector<std::string>& arguments, std::size_t& at,
                                       const std::string& name);

// `arguments` without the program's name.
ParsedWebOptions ParseWebOptions(const std::vector<std::string>& arguments);

std::string WebHelpText();
std::string WebVersionText();
