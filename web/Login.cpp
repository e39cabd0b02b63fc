/*
 * Answers logins and logouts and decides who passes to everything else. LoginRoute comes first;
 * what it leaves unanswered goes to Admit, which has no exception for /login itself and would
 * answer it 401 without a session. An attempt passes the size limit, the throttle, the budget and
 * the password check in that order, and only then gets a session, whose token travels in a cookie
 * that Admit reads back on later requests. The page first asked for travels along as `next`: from
 * Admit's redirect into the form's hidden field, and from there into the redirect after the login.
 */
#include "web/Login.h"

#include "web/HtmlText.h"
#include "web/LocalRedirect.h"
#include "web/RequestOrigin.h"
#include "web/StaticFiles.h"

#include <QUrl>

namespace {

// A login form's fields are short; anything longer is not one.
constexpr qsizetype kMostFormBytes = 4096;

using Status = HttpReply::Status;

// The form, on a page of its own: nothing of the history (not even where it is) is shown before
// a login.
HttpReply FormReply(Status status, const QString& next, const QString& message) {
    const QString said =
        message.isEmpty()
            ? QString()
            : QStringLiteral("<p class=\"error\" role=\"alert\">%1</p>").arg(HtmlEscaped(message));
    // All three values go into one arg() call, which fills the places in a single pass. With
    // chained calls, a `next` such as "/asset/A%20B" would have its own "%20" taken for a place to
    // fill.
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
            .arg(QLatin1String(kStyleSheet), said, HtmlEscaped(LocalPath(next))));
    reply.status = status;
    return reply;
}

QUrlQuery FormFields(const QByteArray& body) {
    // application/x-www-form-urlencoded writes a space as '+', which QUrlQuery does not undo.
    QByteArray spaced = body;
    // Done before the fields are decoded: a plus the user typed arrives as %2B and stays a plus,
    // while "a+b" becomes "a b".
    spaced.replace('+', "%20");
    return QUrlQuery(QString::fromUtf8(spaced));
}

QString FieldOf(const QUrlQuery& fields, const QString& name) {
    return fields.queryItemValue(name, QUrl::FullyDecoded);
}

// The form again, with why the attempt was not checked and when to try again.
HttpReply NotCheckedReply(Status status, const QString& next, const QString& message,
                          std::chrono::seconds retryAfter) {
    HttpReply reply = FormReply(status, next, message);
    reply.headers.emplace_back("Retry-After", QByteArray::number(retryAfter.count()));
    return reply;
}

HttpReply Attempt(const GateRequest& request, Logins& logins,
                  std::chrono::steady_clock::time_point now) {
    if (request.form.size() > kMostFormBytes)
        return TextReply(Status::PayloadTooLarge, QStringLiteral("The form is too large."));
    const QUrlQuery fields = FormFields(request.form);
    // Checked again although the form was written with a checked path: the hidden field comes back
    // from the browser, which may send anything. A missing field reads as empty and gives "/".
    const QString next = LocalPath(FieldOf(fields, QStringLiteral("next")));
    const std::string user = FieldOf(fields, QStringLiteral("user")).toStdString();
    const std::string password = FieldOf(fields, QStringLiteral("password")).toStdString();
    // Neither refusal below checks the password, so that waiting and flooding cost nothing.
    if (const std::chrono::seconds wait = logins.throttle.WaitFor(request.address, user, now);
        wait.count() > 0)
        return NotCheckedReply(
            Status::TooManyRequests, next,
            QStringLiteral("Too many failed logins: try again in %1 s.").arg(wait.count()), wait);
    // Whatever the name, known or not, so that this refusal tells nothing of the users either.
    if (!logins.budget.Take(now))
        return NotCheckedReply(Status::ServiceUnavailable, next,
                               QStringLiteral("Too many logins at once: try again in a moment."),
                               std::chrono::seconds(1));
    // Only a password really checked and found wrong counts as a failure. The refusals above
    // return before this, so trying again during a wait does not lengthen it.
    if (!CheckLogin(logins.users, user, password)) {
        logins.throttle.Failed(request.address, user, now);
        return FormReply(Status::Unauthorized, next, QStringLiteral("Wrong user or password."));
    }
    logins.throttle.Succeeded(request.address, user);
    const std::string token = logins.sessions.Begin(user, now);
    if (token.empty())
        return TextReply(Status::InternalServerError,
                         QStringLiteral("No session could be made: no random bytes."));
    // The 303 makes the browser fetch `next` with GET, so reloading that page does not send the
    // password again.
    HttpReply reply = Redirect(next);
    reply.headers.emplace_back("Set-Cookie", QByteArray::fromStdString(SessionCookieHeader(token)));
    return reply;
}

} // namespace

std::optional<HttpReply> LoginRoute(const GateRequest& request, Logins& logins,
                                    std::chrono::steady_clock::time_point now) {
    using Method = GateRequest::Method;
    // Asked before the path is looked at, so it covers a POST to any path, not only the two
    // answered here.
    if (request.method == Method::Post &&
        !SentFromOwnSite(request.origin, request.fetchSite, request.host, request.tls))
        return TextReply(Status::Forbidden,
                         QStringLiteral("Refused: this was sent from a page of another site."));
    if (request.segments == QStringList{QStringLiteral("login")}) {
        if (request.method == Method::Post)
            return Attempt(request, logins, now);
        if (request.method == Method::Other)
            return std::nullopt; // refused as any other method is
        // HEAD comes here as well as GET. The section runs from the first '?' to the end, so a
        // later '?' stays in the query; without a query, `next` is empty and the form holds "/".
        return FormReply(Status::Ok,
                         QUrlQuery(request.pathAndQuery.section('?', 1))
                             .queryItemValue(QStringLiteral("next"), QUrl::FullyDecoded),
                         {});
    }
    if (request.segments == QStringList{QStringLiteral("logout")} &&
        request.method == Method::Post) {
        // The session ends on the server as well as in the browser: the cookie sent back below
        // would not by itself stop a copy of the token from working.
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
    if (std::optional<std::string> user =
            logins.sessions.UserOf(SessionTokenOf(request.cookie), now))
        return *user;
    // value() gives an empty string for an empty list, where indexing would be out of range; the
    // root page counts as a page below by this.
    const QString first = request.segments.value(0);
    if (request.segments.size() == 2 && first == QLatin1String("static") &&
        QStringLiteral("/static/") + request.segments[1] == QLatin1String(kStyleSheet))
        return std::string();
    const bool page =
        first.isEmpty() || first == QLatin1String("asset") || first == QLatin1String("test");
    // The whole address is encoded as one value, so that its own '&' does not end `next`:
    // "/?show=due&within=30" is sent as "%2F%3Fshow%3Ddue%26within%3D30", and LoginRoute decodes
    // it once. A POST gets the 401 instead, since coming back after the login would be a GET
    // without its body.
    if (page && request.method != GateRequest::Method::Post)
        return Redirect(QStringLiteral("/login?next=") +
                        QString::fromLatin1(QUrl::toPercentEncoding(request.pathAndQuery)));
    return TextReply(Status::Unauthorized, QStringLiteral("Log in first, at /login."));
}
