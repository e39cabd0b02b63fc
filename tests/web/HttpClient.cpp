#include "HttpClient.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QTcpSocket>
#include <algorithm>
#include <cctype>

namespace {

// A PDF report is drawn by another program first: seconds.
constexpr int kAnswerLimitMs = 60000;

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
    answer.status = space == std::string::npos ? 0 : std::stoi(statusLine.substr(space + 1, 3));
    while (at != std::string::npos && at + 2 < head.size()) {
        const std::size_t end = head.find("\r\n", at + 2);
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

HttpAnswer Ask(quint16 port, const std::string& method, const std::string& target) {
    HttpAnswer answer;
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(kAnswerLimitMs))
        return answer;
    const std::string request = method + " " + target +
                                " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                "\r\nConnection: close\r\n\r\n";
    socket.write(request.data(), static_cast<qint64>(request.size()));
    std::string received;
    std::size_t headEnd = std::string::npos;
    std::size_t length = 0;
    const QDeadlineTimer deadline(kAnswerLimitMs);
    while (!deadline.hasExpired()) {
        if (headEnd == std::string::npos &&
            (headEnd = received.find("\r\n\r\n")) != std::string::npos) {
            ReadHead(received.substr(0, headEnd), answer);
            const std::string declared = answer.Header("content-length");
            length = method == "HEAD" || declared.empty() ? 0 : std::stoul(declared);
        }
        if (headEnd != std::string::npos && received.size() >= headEnd + 4 + length)
            break;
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

std::string Encoded(const std::string& text) {
    return QByteArray::fromStdString(text).toPercentEncoding().toStdString();
}
