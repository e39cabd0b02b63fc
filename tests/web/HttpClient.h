#pragma once
#include <QtGlobal>
#include <map>
#include <string>
#include <vector>

// A plain HTTP/1.1 client of the tests' own, on a QTcpSocket (a QSslSocket for HTTPS, trusting
// any certificate: the tests' own is self-signed): the request target is sent exactly as written
// (no client normalises "/static/../" away), and the answer is read to its Content-Length.
struct HttpAnswer {
    int status = 0;                                  // 0: no answer
    std::multimap<std::string, std::string> headers; // names in lower case
    std::string body;

    // The header's value; empty when absent.
    std::string Header(const std::string& lowerName) const;
};

struct HttpRequest {
    std::string method = "GET";
    std::string target;
    std::vector<std::string> headers; // "Name: value", beside Host and Connection
    std::string body;
    bool tls = false;
};

HttpAnswer Ask(quint16 port, const HttpRequest& request);
inline HttpAnswer Ask(quint16 port, const std::string& method, const std::string& target) {
    return Ask(port, HttpRequest{method, target, {}, {}, false});
}
inline HttpAnswer Get(quint16 port, const std::string& target) {
    return Ask(port, "GET", target);
}

// The text as one path segment: every byte but the unreserved ones percent-encoded.
std::string Encoded(const std::string& text);
