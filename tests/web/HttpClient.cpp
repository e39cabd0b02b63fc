/*
 * Sends hand-written HTTP/1.1 requests over a blocking Qt socket and cuts the bytes that come back
 * into status, headers and body. The constructor keeps its socket only once connected, so a
 * connection that failed is simply not open and its answers have status 0. A request goes out
 * whole, then bytes are gathered until the head and the declared length are in, the peer closes or
 * the time runs out. AnswersIn cuts a recording of several answers in the same way, without a
 * socket.
 */
#include "HttpClient.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QSslSocket>
#include <QTcpSocket>
#include <algorithm>
#include <cctype>
#include <memory>

namespace {

std::string Lower(std::string text) {
    std::ranges::transform(text, text.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Status and headers from the head of an answer (without its blank line).
void ReadHead(const std::string& head, HttpAnswer& answer) {
    std::size_t at = head.find("\r\n");
    const std::string statusLine = head.substr(0, at);
    const std::size_t space = statusLine.find(' ');
    // For "HTTP/1.1 200 OK" the space is at 8 and the three characters from 9 give 200.
    answer.status = space == std::string::npos ? 0 : std::stoi(statusLine.substr(space + 1, 3));
    while (at != std::string::npos && at + 2 < head.size()) {
        const std::size_t end = head.find("\r\n", at + 2);
        // `at` is the line break before the header. On the last line `end` is npos, and the huge
        // length makes substr stop at the end of the head.
        const std::string line = head.substr(at + 2, end - at - 2);
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos)
            answer.headers.emplace(Lower(line.substr(0, colon)),
                                   line.substr(line.find_first_not_of(' ', colon + 1)));
        at = end;
    }
}

} // namespace

std::string HttpAnswer::Header(const std::string& lowerName) const {
    const auto found = headers.find(lowerName);
    return found == headers.end() ? std::string() : found->second;
}

HttpConnection::HttpConnection(quint16 port, bool tls, const std::string& from, int limitMs)
    : m_port(port) {
    // Both branches become a pointer to QTcpSocket, so the cast to QSslSocket below holds only
    // under `tls`.
    auto socket = tls ? std::make_unique<QSslSocket>() : std::make_unique<QTcpSocket>();
    if (!from.empty() && !socket->bind(QHostAddress(QString::fromStdString(from))))
        return;
    if (tls) {
        auto& secure = static_cast<QSslSocket&>(*socket);
        secure.setPeerVerifyMode(QSslSocket::VerifyNone);
        secure.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
        if (secure.waitForEncrypted(limitMs))
            m_socket = std::move(socket);
    } else {
        socket->connectToHost(QStringLiteral("127.0.0.1"), port);
        if (socket->waitForConnected(limitMs))
            m_socket = std::move(socket);
    }
}

// Defined here, where QTcpSocket is complete: the header only declares it, and unique_ptr needs
// the whole type to delete it.
HttpConnection::~HttpConnection() = default;

bool HttpConnection::IsOpen() const {
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

HttpAnswer HttpConnection::Ask(const HttpRequest& asked, bool keepOpen, int limitMs) {
    HttpAnswer answer;
    if (!IsOpen())
        return answer;
    QTcpSocket& socket = *m_socket;
    const std::string& method = asked.method;
    std::string request =
        method + " " + asked.target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(m_port) +
        (keepOpen ? "\r\nConnection: keep-alive\r\n" : "\r\nConnection: close\r\n");
    for (const std::string& header : asked.headers)
        request += header + "\r\n";
    if (!asked.body.empty())
        request += "Content-Length: " + std::to_string(asked.body.size()) + "\r\n";
    request += "\r\n" + asked.body;
    socket.write(request.data(), static_cast<qint64>(request.size()));
    std::string received;
    std::size_t headEnd = std::string::npos;
    std::size_t length = 0;
    const QDeadlineTimer deadline(limitMs);
    while (!deadline.hasExpired()) {
        if (headEnd == std::string::npos &&
            (headEnd = received.find("\r\n\r\n")) != std::string::npos) {
            ReadHead(received.substr(0, headEnd), answer);
            const std::string declared = answer.Header("content-length");
            // An answer to HEAD may declare the length of a body it does not send; waiting for
            // that would last until the deadline.
            length = method == "HEAD" || declared.empty() ? 0 : std::stoul(declared);
        }
        if (headEnd != std::string::npos && received.size() >= headEnd + 4 + length)
            break;
        // A closed connection ends the wait only once nothing is left to read, so bytes that came
        // just before the close still count.
        if (!socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())) &&
            socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0)
            break;
        received += socket.readAll().toStdString();
    }
    if (headEnd == std::string::npos) {
        answer.status = 0;
        return answer;
    }
    answer.body = received.substr(headEnd + 4);
    return answer;
}

HttpAnswer Ask(quint16 port, const HttpRequest& request) {
    HttpConnection connection(port, request.tls);
    return connection.Ask(request, false, kHttpAnswerLimitMs);
}

std::vector<HttpAnswer> AnswersIn(const std::string& received) {
    std::vector<HttpAnswer> answers;
    std::size_t at = 0;
    // With a head ending at 80 and a Content-Length of 5, the body is at 84 and the next answer
    // begins at 89.
    for (std::size_t headEnd; (headEnd = received.find("\r\n\r\n", at)) != std::string::npos;) {
        HttpAnswer answer;
        ReadHead(received.substr(at, headEnd - at), answer);
        const std::string declared = answer.Header("content-length");
        const std::size_t length = declared.empty() ? 0 : std::stoul(declared);
        if (received.size() < headEnd + 4 + length)
            break;
        answer.body = received.substr(headEnd + 4, length);
        answers.push_back(std::move(answer));
        at = headEnd + 4 + length;
    }
    return answers;
}

std::string Encoded(const std::string& text) {
    return QByteArray::fromStdString(text).toPercentEncoding().toStdString();
}
