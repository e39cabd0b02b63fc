/*
 * Begins, looks up and ends login sessions in a map from token to user and end time, and writes
 * and reads the cookie that carries the token. Callers pass in the current time, and a session
 * that is over is dropped when it is looked up or when another begins.
 */
#include "web/Sessions.h"

#include <sodium.h>

namespace {

constexpr std::size_t kTokenBytes = 32;

} // namespace

std::string Sessions::Begin(const std::string& user, Clock::time_point now) {
    if (sodium_init() < 0)
        return {};
    unsigned char random[kTokenBytes];
    randombytes_buf(random, sizeof random);
    // 32 bytes make 43 characters of unpadded base64, and the length macro counts the closing zero
    // too: 44.
    char token[sodium_base64_ENCODED_LEN(kTokenBytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(token, sizeof token, random, sizeof random,
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    const std::lock_guard lock(m_mutex);
    // Those over are forgotten here, so that the table never outgrows the sessions in use.
    std::erase_if(m_sessions, [now](const auto& entry) { return entry.second.ends <= now; });
    m_sessions[token] = {user, now + kLifetime};
    return token;
}

std::optional<std::string> Sessions::UserOf(const std::string& token, Clock::time_point now) {
    const std::lock_guard lock(m_mutex);
    const auto found = m_sessions.find(token);
    if (found == m_sessions.end())
        return std::nullopt;
    // The end itself is already over, as in the clearing that Begin does.
    if (found->second.ends <= now) {
        m_sessions.erase(found);
        return std::nullopt;
    }
    return found->second.user;
}

void Sessions::End(const std::string& token) {
    const std::lock_guard lock(m_mutex);
    m_sessions.erase(token);
}

std::string SessionCookieHeader(const std::string& token) {
    // Max-Age is in seconds: 8 hours give 28800.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Sessions::kLifetime);
    return std::string(kSessionCookie) + "=" + token +
           "; Path=/; Max-Age=" + std::to_string(seconds.count()) +
           "; HttpOnly; Secure; SameSite=Strict";
}

// A browser replaces a cookie only when name and path match, so Path=/ has to stay the same as in
// SessionCookieHeader.
std::string EndedSessionCookieHeader() {
    return std::string(kSessionCookie) + "=; Path=/; Max-Age=0; HttpOnly; Secure; SameSite=Strict";
}

std::string SessionTokenOf(const std::string& cookieHeader) {
    // The "=" belongs to the name compared, so that a longer cookie name with the same beginning
    // does not match.
    const std::string name = std::string(kSessionCookie) + "=";
    std::size_t at = 0;
    while (at < cookieHeader.size()) {
        std::size_t end = cookieHeader.find(';', at);
        if (end == std::string::npos)
            end = cookieHeader.size();
        // In "a=1; kesto_session=T" the second piece runs from 4 to 20, and its name starts at 5
        // after the space: the token is the one character at 19. For a blank piece, start is not
        // below end and the piece is skipped.
        std::size_t start = cookieHeader.find_first_not_of(' ', at);
        if (start < end && cookieHeader.compare(start, name.size(), name) == 0)
            return cookieHeader.substr(start + name.size(), end - start - name.size());
        at = end + 1;
    }
    return {};
}
