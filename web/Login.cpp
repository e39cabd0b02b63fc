/*
 * Handles logging in and out and decides whether any other request may go on. LoginRoute has to be
 * asked first: Admit does not know /login and would answer it with 401. A page asked for without a
 * session travels as "next" through the redirect, the form's hidden field and the posted form, and
 * a successful login sends the browser back to it. Both entry points work on the one Logins passed
 * in, whose sessions and throttle they change, and both take the time from the caller.
 */
#include "web/Login.h"

#include "web/HtmlText.h"
#include "web/StaticFiles.h"

#include <QUrl>

namespace {

// A login form's fields are short; anything longer is not one.
constexpr qsizetype kMostFormBytes = 4096;

using Status = HttpReply::Status;

// Only a path of this server's own: "/..." but not "//host" or "/\host", which a browser takes
// for another site.
QString SafeNext(const QString& next) {
    // An empty text fails the first test, so a login without "next" ends at "/".
    const bool local = next.startsWith('/') && !next.startsWith(QLatin1String("//")) &&
                       !next.startsWith(QLatin1String("/\\"));
    return local ? next : QStringLiteral("/");
}

// 303 makes the browser fetch the location with GET, so a posted form is not sent again when the
// page it led to is reloaded.
HttpReply Redirect(const QString& location) {
    HttpReply reply = TextReply(Status::SeeOther, QStringLiteral("See %1").arg(location));
    reply.headers.emplace_back("Location", location.toUtf8());
    return reply;
}

// The form, on a page of its own: nothing of the history (not even where it is) is shown before
// a login.
HttpReply FormReply(Status status, const QString& next, const QString& message) {
    // An empty message leaves out the whole paragraph, so the plain form holds no empty alert.
    const QString said =
        message.isEmpty()
            ? QString()
            : QStringLiteral("<p class=\"error\" role=\"alert\">%1</p>").arg(HtmlEscaped(message));
    // The three values go in with one arg() call, which replaces all the markers in a single pass:
    // a "%1" typed into "next" stays text and is not filled in by a later value.
    HttpReply reply = HtmlReply(
        QStringLiteral(
            "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
            "<title>Log in — Kesto</title><link rel=\"stylesheet\" href=\"%1\"></head>"
            "<body class=\"login\"><main><h1>Kesto: the history of tests</h1>%2"
            "<form method=\"post\" action=\"/login\">"
            "<input type=\"hidden\" name=\"next\" value=\"%3\">"
            "<label>User <input name=\"user\" autocomplete=\"username\" required autofocus>"
            "</label><label>Password <input name=\"password\" type=\"password\" "
            "autocomplete=\"current-password\" required></label>"
            "<button type=\"submit\">Log in</button></form></main></body></html>\n")
            .arg(QLatin1String(kStyleSheet), said, HtmlEscaped(SafeNext(next))));
    // HtmlReply sets 200; the form is also shown with 401 and 429.
    reply.status = status;
    return reply;
}

QUrlQuery FormFields(const QByteArray& body) {
    // application/x-www-form-urlencoded writes a space as '+', which QUrlQuery does not undo.
    QByteArray spaced = body;
    // This must come before decoding, while a plus sign that was typed is still %2B: "a+b%2Bc"
    // becomes "a%20b%2Bc" and then decodes to "a b+c".
    spaced.replace('+', "%20");
    return QUrlQuery(QString::fromUtf8(spaced));
}

QString FieldOf(const QUrlQuery& fields, const QString& name) {
    return fields.queryItemValue(name, QUrl::FullyDecoded);
}

// The order matters: size, then the wait, then the password. A refused wait returns before
// CheckLogin and is not counted as a failure, so retrying early does not lengthen it.
HttpReply Attempt(const GateRequest& request, Logins& logins,
                  std::chrono::steady_clock::time_point now) {
    // Checked before the body is copied and parsed; exactly 4096 bytes still pass.
    if (request.form.size() > kMostFormBytes)
        return TextReply(Status::PayloadTooLarge, QStringLiteral("The form is too large."));
    const QUrlQuery fields = FormFields(request.form);
    const QString next = SafeNext(FieldOf(fields, QStringLiteral("next")));
    const std::string user = FieldOf(fields, QStringLiteral("user")).toStdString();
    const std::string password = FieldOf(fields, QStringLiteral("password")).toStdString();
    const std::chrono::seconds wait = logins.throttle.WaitFor(request.address, user, now);
    if (wait.count() > 0) {
        HttpReply slowed = FormReply(
            Status::TooManyRequests, next,
            QStringLiteral("Too many failed logins: try again in %1 s.").arg(wait.count()));
        // The same number of whole seconds as in the message, for clients that read the header.
        slowed.headers.emplace_back("Retry-After", QByteArray::number(wait.count()));
        return slowed;
    }
    if (!CheckLogin(logins.users, user, password)) {
        logins.throttle.Failed(request.address, user, now);
        // One message for both cases, so the reply's text does not tell whether the user name
        // exists. "next" is kept for another try.
        return FormReply(Status::Unauthorized, next, QStringLiteral("Wrong user or password."));
    }
    logins.throttle.Succeeded(request.address, user);
    const std::string token = logins.sessions.Begin(user, now);
    // An empty token means no session was stored, so no cookie may be sent. The failure counts are
    // already cleared by now, as the password was right.
    if (token.empty())
        return TextReply(Status::InternalServerError,
                         QStringLiteral("No session could be made: no random bytes."));
    HttpReply reply = Redirect(next);
    reply.headers.emplace_back("Set-Cookie", QByteArray::fromStdString(SessionCookieHeader(token)));
    return reply;
}

} // namespace

std::optional<HttpReply> LoginRoute(const GateRequest& request, Logins& logins,
                                    std::chrono::steady_clock::time_point now) {
    using Method = GateRequest::Method;
    // The whole path must match: "/login/" has a second, empty segment and is not this route.
    if (request.segments == QStringList{QStringLiteral("login")}) {
        if (request.method == Method::Post)
            return Attempt(request, logins, now);
        if (request.method == Method::Other)
            return std::nullopt; // refused as any other method is
        // GET and HEAD. The query is taken from the text still encoded and decoded once here,
        // which undoes the one encoding Admit applied.
        return FormReply(Status::Ok,
                         QUrlQuery(request.pathAndQuery.section('?', 1))
                             .queryItemValue(QStringLiteral("next"), QUrl::FullyDecoded),
                         {});
    }
    // Only POST logs out, so merely following a link to /logout does not end a session.
    if (request.segments == QStringList{QStringLiteral("logout")} &&
        request.method == Method::Post) {
        // The session is forgotten on the server as well as in the browser, so a kept copy of the
        // cookie no longer works. Without a cookie the token is empty and the redirect is the
        // same.
        logins.sessions.End(SessionTokenOf(request.cookie));
        HttpReply reply = Redirect(QStringLiteral("/login"));
        reply.headers.emplace_back("Set-Cookie",
                                   QByteArray::fromStdString(EndedSessionCookieHeader()));
        return reply;
    }
    return std::nullopt;
}

Admission Admit(const GateRequest& request, Logins& logins,
                std::chrono::steady_clock::time_point now) {
    // The session decides first, whatever the path or method.
    if (std::optional<std::string> user =
            logins.sessions.UserOf(SessionTokenOf(request.cookie), now))
        return *user;
    // value(0) gives an empty text for an empty list, where an index would be out of range.
    const QString first = request.segments.value(0);
    // Compared with the very link the form uses, so the two stay in step if the file is renamed.
    // Other static files need a session.
    if (request.segments.size() == 2 && first == QLatin1String("static") &&
        QStringLiteral("/static/") + request.segments[1] == QLatin1String(kStyleSheet))
        return std::string();
    // An empty first segment is the path "/".
    const bool page =
        first.isEmpty() || first == QLatin1String("asset") || first == QLatin1String("test");
    // A posted request is not redirected, as its body would be lost on the way through the login
    // form. The path is encoded whole so that its own "?" and "&" stay inside "next":
    // "/?show=due&within=30" becomes "%2F%3Fshow%3Ddue%26within%3D30".
    if (page && request.method != GateRequest::Method::Post)
        return Redirect(QStringLiteral("/login?next=") +
                        QString::fromLatin1(QUrl::toPercentEncoding(request.pathAndQuery)));
    return TextReply(Status::Unauthorized, QStringLiteral("Log in first, at /login."));
}
