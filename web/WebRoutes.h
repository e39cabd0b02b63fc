#pragma once
#include "web/HttpReply.h"
#include "web/WebContext.h"

#include <QStringList>
#include <QUrlQuery>

// The one place where a request's path is dispatched to its page, API route, report or static
// file; an unknown path, asset or test is 404. `segments` come from PathSegments(). The replies
// over the whole fleet are kept in `context.replies` while the history does not change.
HttpReply Route(const QStringList& segments, const QUrlQuery& query, WebContext& context);
