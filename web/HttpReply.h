#pragma once
#include <QByteArray>
#include <QHttpServerResponder>
#include <QString>
#include <utility>
#include <vector>

// What a route answers: its status, type and body, and any header of its own. The server adds
// the headers every reply carries (CommonHeaders) in one place, whatever route made it.
struct HttpReply {
    using Status = QHttpServerResponder::StatusCode;
    using Header = std::pair<QByteArray, QByteArray>;

    Status status = Status::Ok;
    QByteArray contentType;
    QByteArray body;
    std::vector<Header> headers;
};

HttpReply HtmlReply(const QString& html);
HttpReply JsonReply(QByteArray json);
// A short plain text, for the errors: 404, 405 and the like.
HttpReply TextReply(HttpReply::Status status, const QString& text);
HttpReply NotFoundReply();

// The headers of every reply: what the page may load and run (its own scripts and style only,
// no frames, no plugins), no sniffing of types, no referrer, and nothing kept in caches.
const std::vector<HttpReply::Header>& CommonHeaders();

class HistoryStore;
// 503: the history could not be read; says why, naming it.
HttpReply HistoryFailedReply(const HistoryStore& store);
