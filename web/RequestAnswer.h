#pragma once
#include "web/HttpReply.h"
#include "web/Login.h"
#include "web/WebContext.h"

#include <QUrlQuery>

// A request as the server has read it: what the gate needs, and the query the routes read.
struct ReadRequest {
    GateRequest gate;
    QUrlQuery query;
};

// The reply to a request, made on a worker thread with its own history: when logins are asked
// for, the login form and logout, and for anything else the gate (Admit); methods other than
// GET and HEAD refused; the rest dispatched (Route). The headers every reply carries are the
// server's to add.
HttpReply Answer(const ReadRequest& request, WebShared& shared, HistoryStore& store);
