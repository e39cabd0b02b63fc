#include "web/WebServer.h"

#include "web/RequestPath.h"
#include "web/WebRoutes.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>

bool WebServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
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
