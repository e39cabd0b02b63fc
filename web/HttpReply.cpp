/*
 * Builds the replies that routes return, each with its status, content type and UTF-8 body, and
 * holds the one list of headers common to all replies.
 */
#include "web/HttpReply.h"

#include "history/StoreErrorText.h"

#include <cstdio>

HttpReply HtmlReply(const QString& html) {
    return {HttpReply::Status::Ok, "text/html; charset=utf-8", html.toUtf8(), {}};
}

// The bytes are sent on unconverted, so they must already be UTF-8.
HttpReply JsonReply(QByteArray json) {
    return {HttpReply::Status::Ok, "application/json; charset=utf-8", std::move(json), {}};
}

HttpReply TextReply(HttpReply::Status status, const QString& text) {
    return {status, "text/plain; charset=utf-8", (text + '\n').toUtf8(), {}};
}

HttpReply NotFoundReply() {
    return TextReply(HttpReply::Status::NotFound, QStringLiteral("Not found."));
}

// Built once, on the first call, even if several threads make it together; the reference stays
// valid afterwards.
const std::vector<HttpReply::Header>& CommonHeaders() {
    static const std::vector<HttpReply::Header> headers = {
        {"Content-Security-Policy",
         "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
         "object-src 'none'; base-uri 'none'; frame-ancestors 'none'; form-action 'self'"},
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "no-referrer"},
        // The history changes while a page is open elsewhere: every request reads it anew.
        {"Cache-Control", "no-store"},
    };
    return headers;
}

// Needs the store as the failed read left it, since the reason is taken from its error.
HttpReply HistoryFailedReply(const HistoryStore& store, const std::string& title) {
    std::fprintf(stderr, "kesto-web: %s\n",
                 StoreErrorText(store.Error(), store.ShownLocation()).c_str());
    // As plain text under the nosniff header, the title needs no HTML escaping.
    return TextReply(HttpReply::Status::ServiceUnavailable,
                     QStringLiteral("The history %1 cannot be read just now; kesto-web's standard "
                                    "error says why.")
                         .arg(QString::fromStdString(title)));
}
