#pragma once
#include <optional>
#include <string>

// Whether a POST may have come from a page of this server's own (no cross-site forgery, such as
// a form of another site logging a browser in as the forger, or out). A browser names the page
// that sent a POST in `Origin` (scheme, host and port) and says in `Sec-Fetch-Site` whether it
// is of the same origin; it sends one or both with every POST another site makes. So:
// - a Sec-Fetch-Site other than "same-origin" or "none" (typed in or bookmarked) is refused;
// - an Origin that is not this server's own (the scheme of the connection and the request's
//   Host), or any Origin without a Host to compare it with, is refused;
// - an Origin of "null" passes only with a Sec-Fetch-Site of "same-origin": this server's pages
//   say `Referrer-Policy: no-referrer`, under which a browser sends "null" for the page's own
//   form, and Sec-Fetch-Site (which no page can set) is then what tells;
// - a request with neither (curl, a script) passes: no browser sent it for another site.
// Each header is nullopt when the request does not have it.
bool SentFromOwnSite(const std::optional<std::string>& origin,
                     const std::optional<std::string>& fetchSite,
                     const std::optional<std::string>& host, bool tls);
