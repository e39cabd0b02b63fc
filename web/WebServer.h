#pragma once
#include "web/TlsFiles.h"
#include "web/WebContext.h"
#include "web/WebOptions.h"

#include <memory>
#include <optional>
#include <string>

struct MHD_Daemon;

// The HTTP server, on GNU libmicrohttpd. Its own thread accepts connections, reads requests
// within the limits and answers what needs no work (a refusal); every other request waits,
// suspended, for its reply from a lane of worker threads (RequestAnswer): the pages, the
// reports, and the login attempts each have their own, so that the slow ones never hold the
// others. A lane that is full answers 503 at once.
class WebServer {
public:
    WebServer(WebShared& shared, const ServerLimits& limits, const std::string& history);
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // Serves on `listening` (a listening socket, which it takes), over TLS with `tls`. Empty
    // when it serves; otherwise why not.
    std::string Start(int listening, const std::optional<TlsPem>& tls);

    struct Served;

private:
    std::unique_ptr<Served> m_served;
    MHD_Daemon* m_daemon = nullptr;
};
