#pragma once
#include <QByteArray>
#include <QString>
#include <string>
#include <utility>
#include <vector>

// What a route answers: its status, type and body, and any header of its own. The server adds
// the headers every reply carries (CommonHeaders) in one place, whatever route made it.
struct HttpReply {
    // The statuses this server answers with, by their numbers on the wire.
    enum class Status : unsigned {
        Ok = 200,
        SeeOther = 303,
        BadRequest = 400,
        Unauthorized = 401,
        Forbidden = 403,
        NotFound = 404,
        MethodNotAllowed = 405,
        LengthRequired = 411,
        PayloadTooLarge = 413,
        TooManyRequests = 429,
        RequestHeaderFieldsTooLarge = 431,
        InternalServerError = 500,
        ServiceUnavailable = 503,
    };
    using Header = std::pair<QByteArray, QByteArray>;

    Status status = Status::Ok;
    QByteArray contentType;
    QByteArray body;
    std::vector<Header> headers;
    // HEAD of a reply whose body is never made (a PDF report): the length is not known, and the
    // reply says none rather than a wrong one.
    bool lengthUnknown = false;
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
// 503: the history could not be read. The page names it by `title`; why, which names where it
// is, goes to standard error, for the operator.
HttpReply HistoryFailedReply(const HistoryStore& store, const std::string& title);
