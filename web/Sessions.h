#pragma once
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

// Who has logged in: a session is a random token (256 bits) given as a cookie, kept here only,
// in memory, with its user and the moment it ends. Logging out or the end of its time forgets
// it; so does the end of the program, after which everyone logs in again. Safe to use from
// several threads at once.
class Sessions {
public:
    using Clock = std::chrono::steady_clock;

    // A working day: a planner logs in in the morning and is asked again the next day.
    static constexpr std::chrono::hours kLifetime{8};

    // A new session of `user`: its token, or empty when no random bytes could be had.
    std::string Begin(const std::string& user, Clock::time_point now);
    // The user of a token that is known and not over.
    std::optional<std::string> UserOf(const std::string& token, Clock::time_point now);
    void End(const std::string& token);

private:
    struct Session {
        std::string user;
        Clock::time_point ends;
    };
    std::mutex m_mutex;
    std::map<std::string, Session> m_sessions;
};

// The cookie that carries a session: HttpOnly (no script reads it), Secure (sent back only over
// TLS, or to this machine's own loopback address), SameSite=Strict (never with a request another
// site starts), and ending with the session.
inline constexpr char kSessionCookie[] = "kesto_session";
std::string SessionCookieHeader(const std::string& token);
// The header that makes the browser forget the cookie.
std::string EndedSessionCookieHeader();
// The session token in a request's Cookie header; empty when there is none.
std::string SessionTokenOf(const std::string& cookieHeader);
