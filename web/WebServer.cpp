#include "web/WebServer.h"

#include "web/Login.h"
#include "web/RequestPath.h"
#include "web/WebRoutes.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QSslSocket>

namespace {

// A header's value, nullopt when the request has none.
std::optional<std::string> HeaderOf(const QHttpServerRequest& request, const QByteArray& name) {
    for (const auto& [key, value] : request.headers())
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value.toStdString();
    return std::nullopt;
}

GateRequest GateRequestOf(const QHttpServerRequest& request, const QTcpSocket* socket) {
    using Method = QHttpServerRequest::Method;
    GateRequest gate;
    switch (request.method()) {
    case Method::Get:
        gate.method = GateRequest::Method::Get;
        break;
    case Method::Head:
        gate.method = GateRequest::Method::Head;
        break;
    case Method::Post:
        gate.method = GateRequest::Method::Post;
        gate.form = request.body();
        break;
    default:
        gate.method = GateRequest::Method::Other;
    }
    gate.segments = PathSegments(request.url());
    gate.pathAndQuery =
        QString::fromLatin1(request.url().toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority));
    gate.cookie = request.value("Cookie").toStdString();
    gate.address = request.remoteAddress().toString().toStdString();
    gate.origin = HeaderOf(request, "Origin");
    gate.fetchSite = HeaderOf(request, "Sec-Fetch-Site");
    gate.host = HeaderOf(request, "Host");
    gate.tls = qobject_cast<const QSslSocket*>(socket) != nullptr;
    return gate;
}

} // namespace

bool WebServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    m_context.user.reset();
    if (m_context.logins) {
        const GateRequest gate = GateRequestOf(request, socket);
        const auto now = std::chrono::steady_clock::now();
        if (const std::optional<HttpReply> reply = LoginRoute(gate, *m_context.logins, now)) {
            Send(*reply, request, socket);
            return true;
        }
        const Admission admitted = Admit(gate, *m_context.logins, now);
        if (const auto* refused = std::get_if<HttpReply>(&admitted)) {
            Send(*refused, request, socket);
            return true;
        }
        if (const std::string& user = std::get<std::string>(admitted); !user.empty())
            m_context.user = user;
    }
    using Method = QHttpServerRequest::Method;
    const Method method = request.method();
    if (method != Method::Get && method != Method::Head) {
        HttpReply refused =
            TextReply(HttpReply::Status::MethodNotAllowed,
                      QStringLiteral("Only GET and HEAD are served: the history is read only."));
        refused.headers.emplace_back("Allow", "GET, HEAD");
        Send(refused, request, socket);
        return true;
    }
    Send(Route(PathSegments(request.url()), request.query(), m_context), request, socket);
    return true;
}

void WebServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    Send(NotFoundReply(), request, socket);
}

void WebServer::Send(const HttpReply& reply, const QHttpServerRequest& request,
                     QTcpSocket* socket) {
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(reply.status);
    for (const auto& [name, value] : CommonHeaders())
        responder.writeHeader(name, value);
    responder.writeHeader("Content-Type", reply.contentType);
    for (const auto& [name, value] : reply.headers)
        responder.writeHeader(name, value);
    responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    // HEAD: the headers GET would have, without the body.
    responder.writeBody(request.method() == QHttpServerRequest::Method::Head ? QByteArray()
                                                                             : reply.body);
}
