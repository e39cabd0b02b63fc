#pragma once
#include <QtGlobal>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QTcpSocket;

// How long a client of the tests waits for an answer unless told otherwise: a PDF report is
// drawn by another program first, seconds.
inline constexpr int kHttpAnswerLimitMs = 60000;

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

// A connection to 127.0.0.1 that may carry one request after another, as a browser keeps one
// open (keep-alive), from the source address `from` (another loopback address, 127.0.0.2 ...,
// as a second client machine would be) or, when empty, the one the system chooses. Made and
// used on one thread.
class HttpConnection {
public:
    // Connected (and the TLS handshake made) within `limitMs`, or not open.
    HttpConnection(quint16 port, bool tls, const std::string& from = {},
                   int limitMs = kHttpAnswerLimitMs);
    ~HttpConnection();
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    // Whether it is (still) connected: the server may close it after any answer.
    bool IsOpen() const;
    // The answer to `request` (its `tls` is the connection's), status 0 when none came within
    // `limitMs`. Unless `keepOpen`, the request asks the server to close the connection after.
    HttpAnswer Ask(const HttpRequest& request, bool keepOpen, int limitMs);

private:
    quint16 m_port;
    std::unique_ptr<QTcpSocket> m_socket;
};

// The answer to one request on a connection of its own.
HttpAnswer Ask(quint16 port, const HttpRequest& request);
inline HttpAnswer Ask(quint16 port, const std::string& method, const std::string& target) {
    return Ask(port, HttpRequest{method, target, {}, {}, false});
}
inline HttpAnswer Get(quint16 port, const std::string& target) {
    return Ask(port, "GET", target);
}

// The answers one after another in the bytes a connection received, each to its
// Content-Length (of a request other than HEAD); an answer cut short ends the list.
std::vector<HttpAnswer> AnswersIn(const std::string& received);

// The text as one path segment: every byte but the unreserved ones percent-encoded.
std::string Encoded(const std::string& text);
