#include "web/RequestOrigin.h"

#include <algorithm>

namespace {

std::string AsciiLowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    });
    return text;
}

// "scheme://host[:port]" in lower case (host names are), without the scheme's own port, which a
// browser leaves out of Origin and a client may or may not write in Host.
std::string Normalised(const std::string& origin, bool tls) {
    std::string lower = AsciiLowered(origin);
    const std::string defaultPort = tls ? ":443" : ":80";
    if (lower.ends_with(defaultPort))
        lower.resize(lower.size() - defaultPort.size());
    return lower;
}

} // namespace

bool SentFromOwnSite(const std::optional<std::string>& origin,
                     const std::optional<std::string>& fetchSite,
                     const std::optional<std::string>& host, bool tls) {
    if (fetchSite && *fetchSite != "same-origin" && *fetchSite != "none")
        return false;
    if (!origin)
        return true;
    if (*origin == "null")
        return fetchSite == "same-origin";
    if (!host || host->empty())
        return false;
    const std::string own = std::string(tls ? "https://" : "http://") + *host;
    return Normalised(*origin, tls) == Normalised(own, tls);
}
