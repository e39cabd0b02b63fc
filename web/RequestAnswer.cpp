/*
 * Turns one read request into one reply through a chain of steps, where the first step that has a
 * reply ends it: the login route, admission, the method check, then dispatch to a route. The
 * context is built first, and admission may put a user in it before the route sees it.
 */
#include "web/RequestAnswer.h"

#include "web/WebRoutes.h"

HttpReply Answer(const ReadRequest& request, WebShared& shared, HistoryStore& store) {
    const GateRequest& gate = request.gate;
    WebContext context{store,
                       shared.settings,
                       shared.location,
                       shared.title,
                       shared.replies,
                       std::nullopt,
                       gate.method == GateRequest::Method::Head};
    // The logins guard their own state: no lock is held here over a password check.
    if (shared.logins) {
        const auto now = std::chrono::steady_clock::now();
        if (std::optional<HttpReply> reply = LoginRoute(gate, *shared.logins, now))
            return *std::move(reply);
        Admission admitted = Admit(gate, *shared.logins, now);
        if (auto* refused = std::get_if<HttpReply>(&admitted))
            return std::move(*refused);
        // An empty name is admitted too; the context then keeps the user it was built with, as
        // when there are no logins.
        if (std::string& user = std::get<std::string>(admitted); !user.empty())
            context.user = std::move(user);
    }
    using Method = GateRequest::Method;
    // Checked only after the login route, so that with logins a request of another method can
    // still reach that route.
    if (gate.method != Method::Get && gate.method != Method::Head) {
        HttpReply refused =
            TextReply(HttpReply::Status::MethodNotAllowed,
                      QStringLiteral("Only GET and HEAD are served: the history is read only."));
        refused.headers.emplace_back("Allow", "GET, HEAD");
        return refused;
    }
    return Route(gate.segments, request.query, context);
}
