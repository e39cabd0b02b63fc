// Who may look: the users file, sessions, the slowing of password guesses, and kesto-web over
// TLS with a users file, where every route but the login form asks for a session.
#include "HttpClient.h"
#include "WebFixture.h"
#include "web/Login.h"
#include "web/UsersFile.h"

#include <QFile>
#include <QProcess>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>
#include <tuple>

#include "support/PseudoTerminal.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The macro is a string literal that the preprocessor joins to the file name, so both paths are
// fixed when the tests are compiled.
const std::string kCertificate = KESTO_WEB_FIXTURES "/test-cert.pem";
const std::string kKey = KESTO_WEB_FIXTURES "/test-key.pem";

// Time is stepped by hand: `now` is passed to each failure and each question, so waits of many
// minutes are tested without sleeping.
TEST(LoginThrottle, FreeFailuresThenWaitsThatDoubleUpToTheLongest) {
    LoginThrottle throttle;
    const Clock::time_point start{};
    Clock::time_point now = start + 1h;
    // The loop stops one short of kPairFreeFailures, so the pair has no wait yet. The first
    // failure of the next loop is number kPairFreeFailures, and that one starts the first wait.
    for (int failure = 1; failure < LoginThrottle::kPairFreeFailures; ++failure) {
        throttle.Failed("10.0.0.1", "alice", now);
        EXPECT_EQ(throttle.WaitFor("10.0.0.1", "alice", now), 0s) << failure;
    }
    // With a first wait of 2 s and a longest of 900 s, the rounds expect 2, 4, 8 and so on up to
    // 512 in the ninth. The tenth would be 1024 and is cut to 900, where the last two stay, so
    // twelve rounds cover both the doubling and the ceiling.
    std::chrono::seconds expected = LoginThrottle::kFirstWait;
    for (int over = 1; over <= 12; ++over) {
        throttle.Failed("10.0.0.1", "alice", now);
        EXPECT_EQ(throttle.WaitFor("10.0.0.1", "alice", now), expected) << over;
        // The wait holds for the pair: the name from another address is checked at once.
        EXPECT_EQ(throttle.WaitFor("10.0.0.9", "alice", now), 0s);
        EXPECT_EQ(throttle.WaitFor("10.0.0.9", "bob", now), 0s);
        // Time moves to the exact end of the wait, where it must already be over. The next failure
        // falls on that same instant, soon enough that the earlier ones still count and the wait
        // doubles.
        now += expected;
        EXPECT_EQ(throttle.WaitFor("10.0.0.1", "alice", now), 0s) << "after the wait";
        // std::min takes two arguments of one type, so the longest wait is turned into seconds
        // whatever duration type the constant has.
        expected = std::min(expected * 2, std::chrono::seconds(LoginThrottle::kLongestWait));
    }
    // Guards the loop itself: if the constants changed so that twelve rounds no longer reached the
    // longest wait, the ceiling would go untested without this line.
    EXPECT_EQ(expected, LoginThrottle::kLongestWait);

    throttle.Succeeded("10.0.0.1", "alice");
    // One failure after the success must be free again. Had the counts survived, this one would
    // bring another wait of the longest length.
    throttle.Failed("10.0.0.1", "alice", now);
    EXPECT_EQ(throttle.WaitFor("10.0.0.1", "alice", now), 0s) << "a success clears the counts";
}

TEST(LoginThrottle, FailuresAreForgottenAQuarterOfAnHourAfterTheirWait) {
    const Clock::time_point now = Clock::time_point{} + 1h;
    // Brings a new throttle to its first wait and returns that wait. Two throttles are used below
    // because a further failure changes the state, and each case has to start from the same point.
    const auto failing = [now](LoginThrottle& throttle) {
        for (int failure = 0; failure < LoginThrottle::kPairFreeFailures; ++failure)
            throttle.Failed("10.0.0.1", "alice", now);
        return throttle.WaitFor("10.0.0.1", "alice", now);
    };
    // Right after the wait, a failure waits longer; a quarter of an hour later, it is free.
    LoginThrottle kept;
    const std::chrono::seconds wait = failing(kept);
    // Without a wait above zero, the doubling below would hold trivially, as twice nothing is
    // nothing.
    ASSERT_GT(wait, 0s);
    kept.Failed("10.0.0.1", "alice", now + wait);
    EXPECT_EQ(kept.WaitFor("10.0.0.1", "alice", now + wait), wait * 2);
    LoginThrottle forgotten;
    ASSERT_EQ(failing(forgotten), wait);
    // The earliest instant at which the failures are forgotten, counted from the end of the wait
    // and not from the failure: with a 2 s wait and 900 s of memory, 902 s after `now`. The
    // failure made then counts as a first one.
    const Clock::time_point later = now + wait + LoginThrottle::kLongestWait;
    forgotten.Failed("10.0.0.1", "alice", later);
    EXPECT_EQ(forgotten.WaitFor("10.0.0.1", "alice", later), 0s);
}

TEST(Sessions, LastTheirLifetimeUntilEndedAndAreNotGuessable) {
    Sessions sessions;
    const Clock::time_point now = Clock::time_point{} + 1h;
    const std::string alice = sessions.Begin("alice", now);
    const std::string again = sessions.Begin("alice", now);
    // A base64 character carries 6 bits, so 256 bits take 43 characters (42 would hold only 252).
    // The length also shows that no "=" padding is added, which the alphabet check below confirms.
    ASSERT_EQ(alice.size(), 43u) << "256 bits, base64url";
    EXPECT_NE(alice, again);
    EXPECT_EQ(alice.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                      "0123456789-_"),
              std::string::npos);
    // A session is valid up to, but not at, the end of its lifetime: one second before it the user
    // is known, at the exact end no longer.
    EXPECT_EQ(sessions.UserOf(alice, now + Sessions::kLifetime - 1s), "alice");
    EXPECT_EQ(sessions.UserOf(alice, now + Sessions::kLifetime), std::nullopt);
    EXPECT_EQ(sessions.UserOf("", now), std::nullopt);
    // A token lacking its first character is unknown, so a part of a token does not match the
    // whole.
    EXPECT_EQ(sessions.UserOf(again.substr(1), now), std::nullopt);
    // Ending is tested on the second token at `now`, well within its lifetime, so that expiry
    // cannot be the reason why it is unknown afterwards.
    sessions.End(again);
    EXPECT_EQ(sessions.UserOf(again, now), std::nullopt);

    const std::string cookie = SessionCookieHeader(alice);
    // HttpOnly keeps the cookie from scripts, Secure from plain HTTP, and SameSite=Strict from
    // requests that other sites start. The Max-Age of 28800 s is eight hours.
    for (const char* attribute :
         {"; HttpOnly", "; Secure", "; SameSite=Strict", "; Path=/", "; Max-Age=28800"})
        EXPECT_NE(cookie.find(attribute), std::string::npos) << attribute;
    // A Max-Age of 0 makes the browser drop the cookie at once.
    EXPECT_NE(EndedSessionCookieHeader().find("Max-Age=0"), std::string::npos);
}

TEST(Sessions, TheTokenIsFoundAmongTheCookies) {
    // The cookie's name has to match as a whole: a longer name that ends or begins with it yields
    // nothing. No cookie and a cookie with an empty value both give the empty token, so callers
    // need to treat empty as no session.
    const struct {
        const char* header;
        const char* token;
    } cases[] = {
        {"kesto_session=abc", "abc"},
        {"theme=dark; kesto_session=abc; lang=en", "abc"},
        {"xkesto_session=abc", ""},
        {"kesto_session_old=abc", ""},
        {"", ""},
        {"kesto_session=", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SessionTokenOf(c.header), c.token) << c.header;
}

TEST(UsersFile, KeepsHashesOnlyReadableByItsOwnerAndChecksLogins) {
    TempDir temp;
    const std::string path = (temp.path() / "users").string();
    Users users = {{"alice", HashPassword("correct horse")}, {"bob", HashPassword("b")}};
    // The hash is kept in Argon2's encoded form, which begins with the name of the variant.
    ASSERT_TRUE(users["alice"].starts_with("$argon2id$"));
    ASSERT_EQ(WriteUsersFile(path, users), "");
    // Compared for equality, not as a mask: a further bit for the group, for others or for
    // execution fails the test too.
    EXPECT_EQ(std::filesystem::status(path).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // The file is read raw, past ReadUsersFile, to see what really lies on the disk.
    std::ifstream file(path);
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    EXPECT_EQ(text.find("correct horse"), std::string::npos);

    const UsersRead read = ReadUsersFile(path);
    ASSERT_TRUE(read.users) << read.error;
    // Writing and reading back must give the same names and hashes, so a later rewrite of the file
    // leaves the other users' logins as they were.
    EXPECT_EQ(*read.users, users);
    EXPECT_TRUE(CheckLogin(*read.users, "alice", "correct horse"));
    // Passwords are compared to the last character: a trailing space is not trimmed away. The next
    // lines try another user's password, a name that is not in the file, and an empty name and
    // password; each is simply false.
    EXPECT_FALSE(CheckLogin(*read.users, "alice", "correct horse "));
    EXPECT_FALSE(CheckLogin(*read.users, "alice", "b"));
    EXPECT_FALSE(CheckLogin(*read.users, "carol", "b"));
    EXPECT_FALSE(CheckLogin(*read.users, "", ""));
}

TEST(UsersFile, AWrongFileIsRefusedNamingItsLine) {
    const std::string hash = HashPassword("x");
    const struct {
        std::string text;
        std::string said;
    } cases[] = {
        {"# users\n\nalice:" + hash + "\nbob\n", "line 4: not NAME:HASH"},
        {"alice:" + hash + "\nalice:" + hash + "\n", "line 2: alice is named twice"},
        {"alice:plaintext\n", "line 1: the hash of alice is not an Argon2id hash"},
        {"al ice:" + hash + "\n", "line 1: not NAME:HASH"},
        {":" + hash + "\n", "line 1: not NAME:HASH"},
    };
    TempDir temp;
    const std::string path = (temp.path() / "users").string();
    for (const auto& c : cases) {
        // The temporary stream truncates what the last case wrote and is closed at the end of this
        // statement, so the text is on disk before it is read.
        std::ofstream(path) << c.text;
        const UsersRead read = ReadUsersFile(path);
        EXPECT_FALSE(read.users) << c.text;
        EXPECT_NE(read.error.find(path + " " + c.said), std::string::npos) << read.error;
    }
    // A file that does not exist also gives an error with its path in it.
    EXPECT_NE(ReadUsersFile(path + ".none").error.find(path + ".none"), std::string::npos);
}

// After a login, a page goes where it was asked for, but only on this server.
TEST(LoginForm, SendsBackOnlyToAPathOfItsOwn) {
    Logins logins;
    logins.users = {{"alice", HashPassword("pw")}};
    // The values are written as a form sends them. "%2F%2Fevil.example%2F" decodes to
    // "//evil.example/", which a browser takes for another host under the same scheme, and
    // browsers read the backslash of "/\" as a slash, so both fall back to "/". An empty value
    // does too.
    const struct {
        const char* next;
        const char* location;
    } cases[] = {
        {"%2Fasset%2FM-1", "/asset/M-1"},       {"%2F%3Fshow%3Dfailed", "/?show=failed"},
        {"%2F%2Fevil.example%2F", "/"},         {"%2F%5Cevil.example", "/"},
        {"https%3A%2F%2Fevil.example%2F", "/"}, {"", "/"},
    };
    for (const auto& c : cases) {
        GateRequest request;
        request.method = GateRequest::Method::Post;
        request.segments = {"login"};
        request.form = QByteArray("user=alice&password=pw&next=") + c.next;
        request.address = "127.0.0.1";
        // The route is called directly, without a server or a socket. The name and password are
        // right in each case, so the answer differs only by `next`.
        const std::optional<HttpReply> reply = LoginRoute(request, logins, Clock::now());
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, HttpReply::Status::SeeOther) << c.next;
        std::string location;
        // The headers are a list of pairs, so the name is searched for; without a Location, the
        // string stays empty and the comparison fails.
        for (const auto& [name, value] : reply->headers)
            if (name == "Location")
                location = value.toStdString();
        EXPECT_EQ(location, c.location) << c.next;
    }
}

// Builds the request that the login form would send from the given address. The user and password
// are encoded, so that a "&" or "=" in them cannot be taken for the start of another field.
GateRequest LoginFrom(const std::string& address, const std::string& user,
                      const std::string& password) {
    GateRequest request;
    request.method = GateRequest::Method::Post;
    request.segments = {"login"};
    request.form = QByteArray::fromStdString("user=" + Encoded(user) +
                                             "&password=" + Encoded(password) + "&next=%2F");
    request.address = address;
    return request;
}

// A user guessed at from one address, however often, logs in at once from another; the
// guesser's address waits, for that name and, past the address's free failures, for any.
TEST(LoginForm, AUserGuessedAtFromOneAddressLogsInAtOnceFromAnother) {
    Logins logins;
    logins.users = {{"alice", HashPassword("pw")}};
    Clock::time_point now = Clock::time_point{} + 1h;
    using Status = HttpReply::Status;
    // `now` is captured by reference, so each call sees the time as the loop has moved it on. The
    // optional is read unchecked, which relies on LoginRoute answering each POST to /login.
    const auto statusOf = [&](const char* address, const char* password) {
        return LoginRoute(LoginFrom(address, "alice", password), logins, now)->status;
    };
    for (int guess = 0; guess < LoginThrottle::kPairFreeFailures; ++guess)
        EXPECT_EQ(statusOf("10.6.6.6", "guess"), Status::Unauthorized);
    for (int round = 1; round <= 8; ++round) {
        // The right password from the guesser's address waits; from any other, it logs in.
        EXPECT_EQ(statusOf("10.6.6.6", "pw"), Status::TooManyRequests) << round;
        // This success must clear only the counts of its own address. If it cleared alice's
        // everywhere, the guesser would find no wait in the next round and its right password
        // would log in.
        EXPECT_EQ(statusOf("10.0.0.1", "pw"), Status::SeeOther) << round;
        // The guesser guesses again whenever its wait is over.
        now += logins.throttle.WaitFor("10.6.6.6", "alice", now);
        EXPECT_EQ(statusOf("10.6.6.6", "guess"), Status::Unauthorized) << round;
    }
    // bob was never tried from here, so this wait can only come from the address's own count,
    // which has by now reached kPairFreeFailures + 8 failures.
    EXPECT_GT(logins.throttle.WaitFor("10.6.6.6", "bob", now), 0s) << "past the address's free";
    EXPECT_EQ(logins.throttle.WaitFor("10.0.0.1", "bob", now), 0s);
}

// Beyond the budget of checks, a login is answered at once, whatever its name or address, and
// is not counted as a failure; a check's worth of time later, the right password logs in.
TEST(LoginForm, AFloodOfFreshNamesMeetsTheBudgetNotTheThrottle) {
    Logins logins;
    logins.users = {{"alice", HashPassword("pw")}};
    const Clock::time_point now = Clock::time_point{} + 1h;
    using Status = HttpReply::Status;
    // Each login has a name and an address of its own, so no pair gathers failures and the
    // throttle stays out of it. All of them share one instant, so the budget gets nothing back
    // until it is spent.
    for (int fresh = 0; fresh < static_cast<int>(CheckBudget::kMostAtOnce); ++fresh)
        EXPECT_EQ(LoginRoute(LoginFrom("10.6.0." + std::to_string(fresh),
                                       "name" + std::to_string(fresh), "x"),
                             logins, now)
                      ->status,
                  Status::Unauthorized);
    // One name unknown to the users and one right login: both are refused alike, since the
    // password is not looked at once the budget is spent.
    for (const auto& [address, user, password] :
         {std::tuple{"10.6.1.1", "fresh", "x"}, std::tuple{"10.0.0.1", "alice", "pw"}}) {
        const std::optional<HttpReply> refused =
            LoginRoute(LoginFrom(address, user, password), logins, now);
        EXPECT_EQ(refused->status, Status::ServiceUnavailable) << user;
        EXPECT_NE(refused->body.indexOf("Too many logins at once: try again in a moment."), -1);
        EXPECT_TRUE(std::find(refused->headers.begin(), refused->headers.end(),
                              HttpReply::Header{"Retry-After", "1"}) != refused->headers.end());
        EXPECT_EQ(logins.throttle.WaitFor(address, user, now), 0s) << "not a failure";
    }
    // The time in which the budget regains one check: at a rate of 4 a second it would be 250 ms.
    // The login then succeeds only if the two refused ones took nothing from the budget. The sum
    // may have another duration type than the clock, hence the cast below.
    const auto later = now + std::chrono::milliseconds(1000) / CheckBudget::kChecksPerSecond;
    EXPECT_EQ(LoginRoute(LoginFrom("10.0.0.1", "alice", "pw"), logins,
                         std::chrono::time_point_cast<Clock::duration>(later))
                  ->status,
              Status::SeeOther);
}

// kesto-web over TLS with a users file, on a history of SQLite.
class WebWithLogins : public testing::Test {
protected:
    // The history and the users file have to exist before the process starts, as it is given both
    // paths. An assertion that fails here makes GoogleTest skip the test's body.
    void SetUp() override {
        m_history = (m_temp.path() / "history.sqlite").string();
        StoreWebHistory(m_history, QDateTime::currentMSecsSinceEpoch());
        m_users = (m_temp.path() / "users").string();
        ASSERT_EQ(WriteUsersFile(m_users, {{"alice", HashPassword("correct horse")},
                                           {"bob", HashPassword("battery staple")}}),
                  "");
        m_web = std::make_unique<WebProcess>(m_history, m_temp.path().string(),
                                             std::vector<std::string>{"--tls-cert", kCertificate,
                                                                      "--tls-key", kKey, "--users",
                                                                      m_users});
        ASSERT_NE(m_web->port(), 0) << m_web->started();
    }

    // Sends one request over TLS; the last field of HttpRequest turns TLS on. An empty cookie or
    // form adds no header at all, which is how the tests ask without a session. The `::` is needed
    // because this method hides the free function of the same name.
    HttpAnswer Ask(const std::string& method, const std::string& target,
                   const std::string& cookie = {}, const std::string& form = {}) const {
        HttpRequest request{method, target, {}, form, true};
        if (!cookie.empty())
            request.headers.push_back("Cookie: " + cookie);
        if (!form.empty())
            request.headers.push_back("Content-Type: application/x-www-form-urlencoded");
        return ::Ask(m_web->port(), request);
    }

    HttpAnswer LogIn(const std::string& user, const std::string& password) const {
        return Ask("POST", "/login", {},
                   "user=" + Encoded(user) + "&password=" + Encoded(password) + "&next=%2F");
    }

    // The session's "kesto_session=TOKEN" from a login's answer.
    static std::string SessionOf(const HttpAnswer& answer) {
        const std::string set = answer.Header("set-cookie");
        return set.substr(0, set.find(';'));
    }

    // Members are destroyed in reverse order, so the process object goes before the directory its
    // files lie in. Keep m_temp first and m_web last.
    TempDir m_temp;
    std::string m_history;
    std::string m_users;
    std::unique_ptr<WebProcess> m_web;
};

// Every route, as a page (sent to the login form) or not (401).
const struct {
    const char* target;
    bool page;
} kRoutes[] = {
    {"/", true},
    {"/?show=failed", true},
    {"/asset/M-FAIL", true},
    {"/asset/%3Cscript%3E", true},
    {"/test/1", true},
    {"/test/999999", true},
    {"/report/1.pdf", false},
    {"/api/assets", false},
    {"/api/assets/M-FAIL/tests", false},
    {"/api/tests/1", false},
    {"/api/due?within=30", false},
    {"/static/chart.js", false},
    {"/static/kesto-web.js", false},
    {"/static/..%2F..%2Fetc%2Fpasswd", false},
    {"/no/such/route", false},
};

TEST_F(WebWithLogins, EveryRouteWithoutAValidSessionIsRefused) {
    // Made of characters a token may have, but never given out by the server, so only looking it
    // up can refuse it.
    const std::string forged = "kesto_session=AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
    for (const std::string& cookie : {std::string(), forged}) {
        for (const auto& route : kRoutes) {
            for (const char* method : {"GET", "HEAD"}) {
                const HttpAnswer answer = Ask(method, route.target, cookie);
                SCOPED_TRACE(std::string(method) + " " + route.target + " " + cookie);
                if (route.page) {
                    EXPECT_EQ(answer.status, 303);
                    // The whole target goes into `next`, its query included, so that a login from
                    // "/?show=failed" leads back to the filtered page.
                    EXPECT_EQ(answer.Header("location"), "/login?next=" + Encoded(route.target));
                } else {
                    EXPECT_EQ(answer.status, 401);
                }
                // Nothing of the history: no table of a page, no JSON of the API.
                EXPECT_EQ(answer.body.find("<table"), std::string::npos);
                EXPECT_EQ(answer.body.find("\"asset\""), std::string::npos);
                EXPECT_FALSE(answer.Header("content-security-policy").empty());
            }
        }
        // Another method than GET or HEAD on the API is refused for want of a session as well.
        EXPECT_EQ(Ask("POST", "/api/assets", cookie).status, 401);
    }
    // The login form and its style sheet are all there is without a session, and the form
    // tells nothing of the history.
    const HttpAnswer form = Ask("GET", "/login?next=%2Fasset%2FM-FAIL");
    EXPECT_EQ(form.status, 200);
    EXPECT_NE(form.body.find("name=\"next\" value=\"/asset/M-FAIL\""), std::string::npos);
    EXPECT_EQ(form.body.find(m_history), std::string::npos);
    EXPECT_EQ(Ask("GET", "/static/kesto-web.css").status, 200);
}

TEST_F(WebWithLogins, LoginOpensEveryRouteAndLogoutClosesThemAgain) {
    const HttpAnswer wrong = LogIn("alice", "wrong horse");
    EXPECT_EQ(wrong.status, 401);
    EXPECT_EQ(wrong.Header("set-cookie"), "");
    EXPECT_NE(wrong.body.find("Wrong user or password."), std::string::npos);

    const HttpAnswer right = LogIn("alice", "correct horse");
    ASSERT_EQ(right.status, 303) << right.body;
    EXPECT_EQ(right.Header("location"), "/");
    // The same cookie serves for the rest of the test: it opens the pages, is sent with the
    // logout, and is then tried again.
    const std::string session = SessionOf(right);
    for (const char* attribute : {"HttpOnly", "Secure", "SameSite=Strict", "Max-Age="})
        EXPECT_NE(right.Header("set-cookie").find(attribute), std::string::npos) << attribute;

    const HttpAnswer fleet = Ask("GET", "/", session);
    EXPECT_EQ(fleet.status, 200);
    EXPECT_NE(fleet.body.find("M-FAIL"), std::string::npos);
    EXPECT_NE(fleet.body.find("<span class=\"user\">alice</span>"), std::string::npos);
    EXPECT_NE(fleet.body.find("action=\"/logout\""), std::string::npos);
    for (const char* target : {"/api/assets", "/test/1", "/static/chart.js", "/asset/M-FAIL"})
        EXPECT_EQ(Ask("GET", target, session).status, 200) << target;

    const HttpAnswer out = Ask("POST", "/logout", session);
    EXPECT_EQ(out.status, 303);
    EXPECT_EQ(out.Header("location"), "/login");
    EXPECT_NE(out.Header("set-cookie").find("Max-Age=0"), std::string::npos);
    // The cookie of the ended session opens nothing, kept or not.
    EXPECT_EQ(Ask("GET", "/", session).status, 303);
    EXPECT_EQ(Ask("GET", "/api/assets", session).status, 401);
}

// The fleet page is kept once made, but each user's apart: it names who is logged in.
TEST_F(WebWithLogins, AKeptPageIsEachUsersOwn) {
    const std::string alice = SessionOf(LogIn("alice", "correct horse"));
    const std::string bob = SessionOf(LogIn("bob", "battery staple"));
    ASSERT_FALSE(alice.empty());
    ASSERT_FALSE(bob.empty());
    // The first round makes the pages and the second can be answered from those kept. A page kept
    // without regard to the user would show already in the first round, when bob asks for the
    // target alice has just had.
    for (int round = 1; round <= 2; ++round) {
        for (const auto& [session, user, other] :
             {std::tuple{alice, "alice", "bob"}, std::tuple{bob, "bob", "alice"}}) {
            const HttpAnswer fleet = Ask("GET", "/?show=failed", session);
            ASSERT_EQ(fleet.status, 200) << user;
            const std::string shown = std::string("<span class=\"user\">") + user + "</span>";
            EXPECT_NE(fleet.body.find(shown), std::string::npos) << user << " " << round;
            // Searched for without the class, so the other name is found in a span of another kind
            // too.
            EXPECT_EQ(fleet.body.find(std::string(">") + other + "</span>"), std::string::npos)
                << user << " " << round;
        }
    }
}

TEST_F(WebWithLogins, WrongPasswordsAreSlowedAndTheRightOneWaitsToo) {
    // This test runs in real time: the guesses are all checked, and the last of them starts the
    // wait.
    for (int attempt = 1; attempt <= LoginThrottle::kPairFreeFailures; ++attempt)
        EXPECT_EQ(LogIn("alice", "guess " + std::to_string(attempt)).status, 401) << attempt;
    // Now every attempt waits, the right password too, and is not checked while it does.
    const HttpAnswer slowed = LogIn("alice", "correct horse");
    EXPECT_EQ(slowed.status, 429);
    // The first wait is 2 s from the last failure, less what a busy machine took since.
    const std::string retryAfter = slowed.Header("retry-after");
    ASSERT_TRUE(retryAfter == "1" || retryAfter == "2") << retryAfter;
    EXPECT_EQ(slowed.Header("set-cookie"), "");
    EXPECT_NE(slowed.body.find("try again in " + retryAfter + " s"), std::string::npos);
    // This is one more failure for the address, but not for alice's name, and it leaves the
    // address within its free failures. So it does not lengthen the wait that the sleep below is
    // measured by.
    EXPECT_EQ(LogIn("mallory", "x").status, 401) << "another name from the address is checked";
    // The 2 s of the first wait and a margin of 100 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    EXPECT_EQ(LogIn("alice", "correct horse").status, 303);
}

// Over the network: alice guessed at from one machine (127.0.0.2) until it must wait, logs in
// at once from another (127.0.0.3); the guesser's machine waits, for her name.
TEST_F(WebWithLogins, AUserGuessedAtFromOneAddressLogsInAtOnceFromAnother) {
    const auto logInFrom = [&](const std::string& from, const std::string& password) {
        HttpRequest request{"POST",
                            "/login",
                            {"Content-Type: application/x-www-form-urlencoded"},
                            "user=alice&password=" + Encoded(password) + "&next=%2F",
                            true};
        return HttpConnection(m_web->port(), true, from).Ask(request, false, 30000).status;
    };
    for (int guess = 1; guess <= LoginThrottle::kPairFreeFailures; ++guess)
        EXPECT_EQ(logInFrom("127.0.0.2", "guess " + std::to_string(guess)), 401) << guess;
    EXPECT_EQ(logInFrom("127.0.0.2", "correct horse"), 429);
    EXPECT_EQ(logInFrom("127.0.0.3", "correct horse"), 303);
}

// `next` tricks: the browser is sent back to a page of the server's own, and no header line
// is added to the answer.
TEST_F(WebWithLogins, NextNeverLeavesTheSiteNorAddsAHeaderLine) {
    // Browsers drop tabs and line breaks from a URL, so "/", a tab and "/evil.example" would
    // become "//evil.example". "%250D%250A" decodes once to the text "%0D%0A", which a second
    // decoding would turn into a line break; it is refused just like the real line break of the
    // case after it. The first case shows that a proper path keeps its query.
    const struct {
        const char* next; // as the form sends it
        const char* location;
    } cases[] = {
        {"%2Fasset%2FM-FAIL%3Fx%3D1", "/asset/M-FAIL?x=1"},
        {"%2F%09%2Fevil.example", "/"},
        {"%2F%250D%250ASet-Cookie%3A%20kesto_session%3Dforged", "/"},
        {"%2F%0D%0ASet-Cookie%3A%20kesto_session%3Dforged", "/"},
        {"%2F%0AX-Injected%3A%201", "/"},
        {"%2F%2Fevil.example", "/"},
        {"%2F%5Cevil.example", "/"},
        {"%5C%5Cevil.example", "/"},
        {"https%3A%2F%2Fevil.example%2F", "/"},
        {"javascript%3Aalert(1)", "/"},
    };
    for (const auto& c : cases) {
        // LogIn would send a fixed `next`, so the form is written out here. In a form a "+" stands
        // for a space.
        const HttpAnswer answer = Ask(
            "POST", "/login", {}, std::string("user=alice&password=correct+horse&next=") + c.next);
        ASSERT_EQ(answer.status, 303) << c.next << answer.body;
        EXPECT_EQ(answer.Header("location"), c.location) << c.next;
        // A line smuggled in by `next` would raise this count to two, so the count is checked as
        // well as the value.
        EXPECT_EQ(answer.headers.count("set-cookie"), 1u) << c.next;
        EXPECT_EQ(answer.Header("set-cookie").find("forged"), std::string::npos) << c.next;
        EXPECT_EQ(answer.headers.count("x-injected"), 0u) << c.next;
    }
    // The form keeps only such a path to come back to, whatever the link it was reached by.
    const HttpAnswer form = Ask("GET", "/login?next=%2F%250D%250AX-Injected%3A%201");
    EXPECT_EQ(form.status, 200);
    EXPECT_NE(form.body.find("name=\"next\" value=\"/\""), std::string::npos) << form.body;
}

// A POST that a page of another site made a browser send is refused before anything is done:
// no login, no logout; this server's own pages, and clients that are no browser, are served.
TEST_F(WebWithLogins, ACrossSitePostIsRefused) {
    // An origin is scheme, host and port together, and the port differs from run to run. The same
    // host and port under http is therefore another origin, as one of the cases below shows.
    const std::string own = "Origin: https://127.0.0.1:" + std::to_string(m_web->port());
    const std::string form = "user=alice&password=correct+horse&next=%2F";
    const auto post = [&](const std::string& target, const std::vector<std::string>& headers,
                          const std::string& cookie, const std::string& body) {
        HttpRequest request{"POST", target, headers, body, true};
        request.headers.push_back("Content-Type: application/x-www-form-urlencoded");
        if (!cookie.empty())
            request.headers.push_back("Cookie: " + cookie);
        return ::Ask(m_web->port(), request);
    };
    // Either header is enough to refuse a request. The last case carries the server's own Origin
    // and is still refused, so Sec-Fetch-Site outweighs Origin where both are sent.
    const std::vector<std::string> crossSite[] = {
        {"Origin: https://evil.example"},
        {"Origin: null"},
        {"Origin: http://127.0.0.1:" + std::to_string(m_web->port())},
        {"Sec-Fetch-Site: cross-site"},
        {"Sec-Fetch-Site: same-site", own},
    };
    for (const auto& headers : crossSite) {
        // The name and password are right, so the 403 can only come from the headers.
        const HttpAnswer login = post("/login", headers, {}, form);
        EXPECT_EQ(login.status, 403) << headers[0];
        EXPECT_EQ(login.Header("set-cookie"), "") << headers[0];
    }
    const HttpAnswer right = post("/login", {own, "Sec-Fetch-Site: same-origin"}, {}, form);
    ASSERT_EQ(right.status, 303) << right.body;
    // What a browser sends from the server's own form, under its Referrer-Policy: no-referrer.
    EXPECT_EQ(post("/login", {"Origin: null", "Sec-Fetch-Site: same-origin"}, {}, form).status,
              303);
    const std::string session = SessionOf(right);
    for (const auto& headers : crossSite) {
        EXPECT_EQ(post("/logout", headers, session, {}).status, 403) << headers[0];
        // The page is asked for after each refused logout, since a session that ended in spite of
        // the 403 would show only here.
        EXPECT_EQ(Ask("GET", "/", session).status, 200) << "still logged in: " << headers[0];
        EXPECT_EQ(post("/api/assets", headers, session, {}).status, 403) << headers[0];
    }
    EXPECT_EQ(post("/login", {}, {}, form).status, 303) << "no browser sent it";
    EXPECT_EQ(post("/logout", {own}, session, {}).status, 303);
    EXPECT_EQ(Ask("GET", "/", session).status, 303) << "logged out";
}

TEST_F(WebWithLogins, PlainHttpOnTheTlsPortGetsNoPage) {
    const HttpAnswer plain = ::Ask(m_web->port(), HttpRequest{"GET", "/", {}, {}, false});
    // A real HTTP status has three digits, so 0 means that no HTTP answer came back: the server
    // expects a TLS handshake, and a plain request line is none.
    EXPECT_EQ(plain.status, 0);
}

// Files it cannot use are refused at the start, naming them, before the history is opened.
TEST(WebStart, RefusesCertificatesKeysAndUsersFilesItCannotUse) {
    TempDir temp;
    const std::string history = (temp.path() / "none.sqlite").string();
    const std::string users = (temp.path() / "users").string();
    const std::string empty = (temp.path() / "empty-users").string();
    ASSERT_EQ(WriteUsersFile(users, {{"alice", HashPassword("pw")}}), "");
    ASSERT_EQ(WriteUsersFile(empty, {}), "");
    // Each case gets exactly one option wrong, so the message can be tied to it. The first two
    // pass a PEM file of the wrong kind, the third a key that belongs to another certificate. The
    // empty users file could be written without an error, but a server that nobody could log in to
    // does not start.
    const struct {
        std::vector<std::string> options;
        std::string said;
    } cases[] = {
        {{"--tls-cert", kKey, "--tls-key", kKey, "--users", users}, kKey},
        {{"--tls-cert", kCertificate, "--tls-key", kCertificate, "--users", users}, kCertificate},
        {{"--tls-cert", kCertificate, "--tls-key", KESTO_WEB_FIXTURES "/other-key.pem", "--users",
          users},
         "is not the key of --tls-cert"},
        {{"--tls-cert", kCertificate, "--tls-key", kKey, "--users", users + ".none"},
         users + ".none"},
        {{"--tls-cert", kCertificate, "--tls-key", kKey, "--users", empty}, "no user is in"},
        {{"--tls-cert", kCertificate, "--tls-key", kKey, "--users", kCertificate},
         kCertificate + " line 1"},
    };
    for (const auto& c : cases) {
        // Port 0 lets the system choose a free one, so a port in use cannot be the reason why the
        // program ends.
        std::vector<std::string> arguments = {"--database", history, "--listen", "0.0.0.0:0"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        CliProcess web(ProgramPath{KESTO_WEB_PROGRAM}, arguments, temp.path().string());
        EXPECT_EQ(web.Wait(30000), 2) << web.Err();
        EXPECT_NE(web.Err().find(c.said), std::string::npos) << web.Err();
    }
    // Opening a missing SQLite database normally creates it, so its absence shows that each start
    // ended before that point.
    EXPECT_FALSE(std::filesystem::exists(history));
}

// kesto-web user add|remove on a terminal (a pseudo-terminal here), and refused without one.
TEST(WebUsers, AreAddedFromATerminalOnlyAndRemoved) {
    TempDir temp;
    const QString users = QString::fromStdString((temp.path() / "users").string());
    // Runs the program once and returns its exit code and what it wrote to standard error. With a
    // terminal, its standard input is the pseudo-terminal's slave side and the typed text goes in
    // through the master; otherwise the same text comes through a pipe. The terminal is declared
    // before the process, so it outlives it.
    const auto run = [&](const QStringList& arguments, const std::string& typed, bool onATerminal) {
        PseudoTerminal terminal;
        QProcess process;
        if (onATerminal)
            process.setStandardInputFile(QString::fromStdString(terminal.slavePath()));
        process.start(QStringLiteral(KESTO_WEB_PROGRAM), arguments);
        EXPECT_TRUE(process.waitForStarted());
        if (onATerminal)
            terminal.send(typed);
        else
            process.write(typed.data(), static_cast<qint64>(typed.size()));
        // Ends the input of the pipe, so a program that reads on meets the end of it and does not
        // hang until the timeout.
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(30000));
        return std::make_pair(process.exitCode(), process.readAllStandardError().toStdString());
    };
    const QStringList add = {"user", "add", "alice", "--users", users};
    // The password is typed twice, the second time to confirm it. The result is then checked
    // through the file, with the same functions a login uses.
    auto [status, said] = run(add, "s3cret pass\ns3cret pass\n", true);
    ASSERT_EQ(status, 0) << said;
    UsersRead read = ReadUsersFile(users.toStdString());
    ASSERT_TRUE(read.users) << read.error;
    EXPECT_TRUE(CheckLogin(*read.users, "alice", "s3cret pass"));

    std::tie(status, said) = run(add, "one\nanother\n", true);
    EXPECT_EQ(status, 2);
    EXPECT_NE(said.find("the two passwords differ"), std::string::npos) << said;
    // The two passwords agree here, so the refusal can only be due to the pipe.
    std::tie(status, said) = run(add, "piped\npiped\n", false);
    EXPECT_EQ(status, 2);
    EXPECT_NE(said.find("read from a terminal"), std::string::npos) << said;
    std::tie(status, said) = run({"user", "add", "al ice", "--users", users}, "x\nx\n", true);
    EXPECT_EQ(status, 2);
    // Read again after the three refused runs: the password from the first run must still work, so
    // neither the differing passwords nor the piped one replaced it.
    read = ReadUsersFile(users.toStdString());
    ASSERT_TRUE(read.users);
    EXPECT_TRUE(CheckLogin(*read.users, "alice", "s3cret pass")) << "nothing was changed";

    // Removing asks for no password, so it works without a terminal. The last user can go too: the
    // file stays, readable and empty.
    std::tie(status, said) = run({"user", "remove", "alice", "--users", users}, "", false);
    EXPECT_EQ(status, 0) << said;
    EXPECT_TRUE(ReadUsersFile(users.toStdString()).users->empty());
    // Removing a name that is no longer there is an error with its own exit code, 8, apart from
    // the 2 of the refused additions, so a script can tell them apart.
    std::tie(status, said) = run({"user", "remove", "alice", "--users", users}, "", false);
    EXPECT_EQ(status, 8) << said;
}

} // namespace
