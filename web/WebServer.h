#pragma once
#include "web/HttpReply.h"
#include "web/WebContext.h"

#include <QAbstractHttpServer>

// The HTTP server: every request goes through handleRequest, which, when logins are asked for,
// answers the login form and logout and lets through only a request of a session (Admit);
// refuses methods other than GET and HEAD; dispatches the rest (Route); and sends the reply with
// the headers every reply carries.
class WebServer : public QAbstractHttpServer {
public:
    explicit WebServer(WebContext& context) : m_context(context) {}

private:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    // Never called: handleRequest answers every request, 404 included.
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void Send(const HttpReply& reply, const QHttpServerRequest& request, QTcpSocket* socket);

    WebContext& m_context;
};
