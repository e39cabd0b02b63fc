#pragma once
#include "web/CheckBudget.h"
#include "web/HttpReply.h"
#include "web/LoginThrottle.h"
#include "web/Sessions.h"
#include "web/UsersFile.h"

#include <QStringList>
#include <QUrlQuery>
#include <chrono>
#include <optional>
#include <string>
#include <variant>

// Who may look when kesto-web has a users file: the login form and its answer, logging out, and
// the gate every other request passes. Without a users file (a loopback address only) there is
// no gate. Logins are answered from several threads at once: the users are only read once the
// server runs, and each of the other parts guards its own state; none is locked while a
// password is checked.

struct Logins {
    Users users;
    Sessions sessions;
    LoginThrottle throttle;
    CheckBudget budget;
};

// What the gate needs of a request.
struct GateRequest {
    enum class Method { Get, Head, Post, Other };
    Method method = Method::Get;
    QStringList segments; // PathSegments() of its URL
    QString pathAndQuery; // as the request gave it, still percent-encoded
    std::string cookie;   // its Cookie header
    QByteArray form;      // its body, for POST
    std::string address;  // the peer's address
    // Its Origin, Sec-Fetch-Site and Host headers, nullopt when it has none (RequestOrigin.h),
    // and whether it came over TLS: where a POST was sent from.
    std::optional<std::string> origin;
    std::optional<std::string> fetchSite;
    std::optional<std::string> host;
    bool tls = false;
};

// The reply to /login (GET: the form; POST: the attempt) and /logout (POST), or nothing for any
// other path; before anything else, 403 to any POST sent from another site (SentFromOwnSite).
std::optional<HttpReply> LoginRoute(const GateRequest& request, Logins& logins,
                                    std::chrono::steady_clock::time_point now);

// For any other path: the user of the request's session, or the reply to a request without a
// valid one: a page is sent to the login form (303, coming back to it after), anything else
// (the API, reports, scripts) answers 401. The login form's style sheet passes without one, as
// no one's (an empty name).
using Admission = std::variant<std::string, HttpReply>;
Admission Admit(const GateRequest& request, Logins& logins,
                std::chrono::steady_clock::time_point now);
