#pragma once
#include "web/HttpReply.h"

#include <QString>

// Where a login sends its browser back to (`next`): only a path of this server's own pages. A
// browser drops tab, CR and LF from a URL and reads "//host", "/\host" and "\\host" as another
// site, so anything holding a control character (as it stands or percent-decoded), a backslash
// or "//", or not starting with "/", becomes "/".
QString LocalPath(const QString& next);

// 303 to `location`. Every byte of it below 0x21, 0x7F or above is written percent-encoded, so
// that the Location header is one line of ASCII whatever it is given: encoded rather than refused
// because a path of our own with such a byte (an asset ID holding a space) still reaches its page.
HttpReply Redirect(const QString& location);
