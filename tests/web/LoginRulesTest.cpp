// The rules of the login, each as a table: where `next` may send a browser, the slowing of
// addresses and (address, user) pairs, the budget of password checks, where a POST may come
// from; and the login state used from several threads at once.
#include "web/CheckBudget.h"
#include "web/LocalRedirect.h"
#include "web/Login.h"
#include "web/RequestOrigin.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Turns a row's `name` into the last part of its test's name. googletest wants these to be unique
// within a suite and made of letters and digits, so a new row must keep to that.
template <typename Case> std::string CaseName(const testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

// The first header of exactly this name. Without one it gives an empty string, which equals no
// expected location below, so a missing header fails the comparison.
std::string LocationOf(const HttpReply& reply) {
    for (const auto& [name, value] : reply.headers)
        if (name == "Location")
            return value.toStdString();
    return {};
}

// --- next ---------------------------------------------------------------------------------

struct NextCase {
    const char* name;
    // A percent sign in this value is therefore one that was encoded twice in the form, or was
    // part of the path itself.
    QString next; // as the form's field gives it, decoded once
    const char* kept;
};

class NextPath : public testing::TestWithParam<NextCase> {};

// A path that passes must come back unchanged, still encoded; one that does not is replaced by "/"
// and not reported as an error.
TEST_P(NextPath, IsAPathOfThisServersOwnOrTheFleet) {
    const NextCase& c = GetParam();
    EXPECT_EQ(LocalPath(c.next).toStdString(), c.kept);
}

// The first four rows are kept as they are, the rest become "/". Encoded forms are judged by what
// they would decode to: "/asset/M%2F1" gives "/asset/M/1" and stays, while "/%2F/evil.example"
// gives "///evil.example" and falls back.
const NextCase kNextCases[] = {
    {"PlainPath", "/asset/M-1", "/asset/M-1"},
    {"PathWithAQuery", "/?show=due&within=30", "/?show=due&within=30"},
    {"EncodedSlashInAnId", "/asset/M%2F1", "/asset/M%2F1"},
    {"TheFleet", "/", "/"},
    {"Empty", "", "/"},
    {"Tab", "/\t/evil.example", "/"},
    {"CarriageReturn", "/\r/evil.example", "/"},
    {"LineFeed", "/\nSet-Cookie: a=b", "/"},
    {"Delete", "/\x7f", "/"},
    {"EncodedTab", "/%09/evil.example", "/"},
    {"EncodedCrLf", "/%0D%0ASet-Cookie:%20a=b", "/"},
    {"EncodedNul", "/asset/%00", "/"},
    {"TwoSlashes", "//evil.example/", "/"},
    {"TwoSlashesFurtherOn", "/asset//evil.example", "/"},
    {"EncodedTwoSlashes", "/%2F/evil.example", "/"},
    {"SlashBackslash", "/\\evil.example", "/"},
    {"EncodedBackslash", "/%5Cevil.example", "/"},
    {"TwoBackslashes", "\\\\evil.example", "/"},
    {"Https", "https://evil.example/", "/"},
    {"JavaScript", "javascript:alert(1)", "/"},
    {"Relative", "asset/M-1", "/"},
};
INSTANTIATE_TEST_SUITE_P(Tricks, NextPath, testing::ValuesIn(kNextCases), CaseName<NextCase>);

// Whatever it is given, the redirect is one header line of printable ASCII.
TEST(Redirect, WritesNoControlCharacterIntoItsHeader) {
    // These locations go to Redirect directly, without LocalPath, so the escaping has to hold by
    // itself. CR and LF become %0D%0A and a space %20; a character outside ASCII becomes its UTF-8
    // bytes, as the first Chinese one gives %E5%8F%98.
    const struct {
        QString location;
        const char* written;
    } cases[] = {
        {"/asset/M-1?x=1", "/asset/M-1?x=1"},
        {"/\r\nSet-Cookie: a=b", "/%0D%0ASet-Cookie:%20a=b"},
        {"/\t/evil.example", "/%09/evil.example"},
        {QStringLiteral("/asset/变压器"), "/asset/%E5%8F%98%E5%8E%8B%E5%99%A8"},
        {"/\x7f\x01", "/%7F%01"},
    };
    for (const auto& c : cases) {
        const HttpReply reply = Redirect(c.location);
        EXPECT_EQ(reply.status, HttpReply::Status::SeeOther);
        EXPECT_EQ(LocationOf(reply), c.written) << c.location.toStdString();
    }
}

// --- the slowing of failed logins ---------------------------------------------------------

struct Event {
    // A failure is passed on with its time. A success takes no time, so `at` has no effect on it.
    bool failed; // else a success
    const char* address;
    // Held as a string of its own because FailuresOfNames builds names as it goes; `address` is a
    // bare pointer and must point at something that outlives the table, such as a literal.
    std::string user;
    std::chrono::seconds at;
};

// `times` failures of `user` from `address`, all at `at`.
std::vector<Event> Failures(int times, const char* address, const std::string& user,
                            std::chrono::seconds at = 0s) {
    // `times` must not be negative: the cast would turn -1 into an enormous size.
    return std::vector<Event>(static_cast<std::size_t>(times), Event{true, address, user, at});
}

// A failure from `address` under each of `count` names of its own.
std::vector<Event> FailuresOfNames(int count, const char* address, std::chrono::seconds at = 0s) {
    std::vector<Event> events;
    // The names run from user0 upwards, so one call gives no pair more than a single failure while
    // the address gathers all `count` of them. That is what lets a row reach the address's limit
    // without touching a pair's.
    for (int name = 0; name < count; ++name)
        events.push_back({true, address, "user" + std::to_string(name), at});
    return events;
}

// `first` is a copy, so the caller's list stays as it was. The order matters: the events are
// replayed as they stand in the list, not sorted by `at`.
std::vector<Event> Then(std::vector<Event> first, const std::vector<Event>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

struct ThrottleCase {
    const char* name;
    std::vector<Event> events;
    const char* address; // then an attempt of this user from this address
    const char* user;
    std::chrono::seconds at;
    // The exact wait expected at `at`; 0s means the attempt may be made at once.
    std::chrono::seconds wait;
};

class Throttle : public testing::TestWithParam<ThrottleCase> {};

TEST_P(Throttle, WaitsForTheAddressOrThePairNeverForTheNameAlone) {
    const ThrottleCase& c = GetParam();
    // Times are made up from a fixed start, so waits of many minutes are tested without sleeping.
    // An hour past the epoch keeps every event later than a default-made time_point.
    const Clock::time_point start = Clock::time_point{} + 1h;
    // A new throttle for each row, so no row sees the failures of another.
    LoginThrottle throttle;
    for (const Event& event : c.events) {
        if (event.failed)
            throttle.Failed(event.address, event.user, start + event.at);
        else
            throttle.Succeeded(event.address, event.user);
    }
    EXPECT_EQ(throttle.WaitFor(c.address, c.user, start + c.at), c.wait);
}

// Taken from the class so that most rows follow a change of its limits. The rows still need
// kPairFree to be below kAddressFree: bob is expected not to wait after alice's kPairFree failures
// from the same address.
constexpr int kPairFree = LoginThrottle::kPairFreeFailures;
constexpr int kAddressFree = LoginThrottle::kAddressFreeFailures;
constexpr std::chrono::seconds kFirst = LoginThrottle::kFirstWait;
// Used both as the cap on a wait and as the time failures are remembered after one, so the rows
// about forgetting hold only while the two are equal.
constexpr std::chrono::seconds kQuarterHour = LoginThrottle::kLongestWait;

// A failure at 0s that starts the wait kFirst is followed by one at kFirst, which makes it 2 *
// kFirst from then on. The last two rows test the edge of forgetting: one second before kFirst +
// kQuarterHour the new failure still adds to the old ones and doubles the wait; at that moment it
// counts as the first again and costs nothing. The row of impossible names lists three failures,
// so it fits only a kPairFree of 3.
const ThrottleCase kThrottleCases[] = {
    {"PairFailuresBelowItsFreeOnesWaitNot", Failures(kPairFree - 1, "10.0.0.1", "alice"),
     "10.0.0.1", "alice", 0s, 0s},
    {"PairWaitsAfterItsFreeFailures", Failures(kPairFree, "10.0.0.1", "alice"), "10.0.0.1", "alice",
     0s, kFirst},
    {"PairWaitIsOverInTime", Failures(kPairFree, "10.0.0.1", "alice"), "10.0.0.1", "alice", kFirst,
     0s},
    {"PairWaitDoublesWithEachFailure",
     Then(Failures(kPairFree, "10.0.0.1", "alice"), Failures(1, "10.0.0.1", "alice", kFirst)),
     "10.0.0.1", "alice", kFirst, 2 * kFirst},
    {"PairWaitsAtMostAQuarterOfAnHour", Failures(kPairFree + 30, "10.0.0.1", "alice"), "10.0.0.1",
     "alice", 0s, kQuarterHour},
    {"NameFromAnotherAddressWaitsNot", Failures(kPairFree + 5, "10.0.0.1", "alice"), "10.0.0.9",
     "alice", 0s, 0s},
    {"NameFromAnotherAddressWaitsNotWhileManyFail",
     Then(Failures(kPairFree + 5, "10.0.0.1", "alice"),
          Then(Failures(kPairFree + 5, "10.0.0.2", "alice"),
               Failures(kPairFree + 5, "10.0.0.3", "alice"))),
     "10.0.0.9", "alice", 0s, 0s},
    {"AnotherNameFromTheAddressWaitsNot", Failures(kPairFree, "10.0.0.1", "alice"), "10.0.0.1",
     "bob", 0s, 0s},
    {"AddressFailuresBelowItsFreeOnesWaitNot", FailuresOfNames(kAddressFree - 1, "10.0.0.1"),
     "10.0.0.1", "carol", 0s, 0s},
    {"AddressWaitsAfterItsFreeFailuresForAnyName", FailuresOfNames(kAddressFree, "10.0.0.1"),
     "10.0.0.1", "carol", 0s, kFirst},
    {"AnotherAddressWaitsNotForAFailingOne", FailuresOfNames(kAddressFree + 5, "10.0.0.1"),
     "10.0.0.9", "carol", 0s, 0s},
    {"NamesNoUserCanHaveAreOnePair",
     {{true, "10.0.0.1", "a b", 0s},
      {true, "10.0.0.1", std::string(65, 'x'), 0s},
      {true, "10.0.0.1", "<script>", 0s}},
     "10.0.0.1",
     "c:d",
     0s,
     kFirst},
    {"ARealNameIsNotOneOfThose", Failures(kPairFree, "10.0.0.1", "a b"), "10.0.0.1", "alice", 0s,
     0s},
    {"SuccessClearsThePair",
     Then(Failures(kPairFree - 1, "10.0.0.1", "alice"),
          Then({{false, "10.0.0.1", "alice", 0s}}, Failures(kPairFree - 1, "10.0.0.1", "alice"))),
     "10.0.0.1", "alice", 0s, 0s},
    {"SuccessClearsTheAddress",
     Then(FailuresOfNames(kAddressFree - 1, "10.0.0.1"),
          Then({{false, "10.0.0.1", "alice", 0s}}, FailuresOfNames(kAddressFree - 1, "10.0.0.1"))),
     "10.0.0.1", "carol", 0s, 0s},
    {"FailuresAreKeptWithinAQuarterOfAnHourOfTheWait",
     Then(Failures(kPairFree, "10.0.0.1", "alice"),
          Failures(1, "10.0.0.1", "alice", kFirst + kQuarterHour - 1s)),
     "10.0.0.1", "alice", kFirst + kQuarterHour - 1s, 2 * kFirst},
    {"FailuresAreForgottenAQuarterOfAnHourAfterTheWait",
     Then(Failures(kPairFree, "10.0.0.1", "alice"),
          Failures(1, "10.0.0.1", "alice", kFirst + kQuarterHour)),
     "10.0.0.1", "alice", kFirst + kQuarterHour, 0s},
};
INSTANTIATE_TEST_SUITE_P(Rules, Throttle, testing::ValuesIn(kThrottleCases),
                         CaseName<ThrottleCase>);

// A guesser choosing fresh addresses and names fills neither table beyond its bound: the
// forgotten are swept out first, then the longest quiet, never the latest.
TEST(LoginThrottleTables, StayBoundedWhateverTheGuesserSends) {
    LoginThrottle throttle;
    const Clock::time_point start = Clock::time_point{} + 1h;
    // Fifty more addresses than may be kept, each with a pair of its own, so both tables have to
    // drop entries.
    const std::size_t sent = LoginThrottle::kMostKept + 50;
    Clock::time_point now = start;
    // The millisecond between guesses gives each a different last time, so which one has been
    // quiet longest is never a tie. Each pair fails kPairFree times, enough to earn a wait that
    // can be asked for afterwards.
    for (std::size_t guess = 0; guess < sent; ++guess, now += 1ms)
        for (int failure = 0; failure < kPairFree; ++failure)
            throttle.Failed("10.1." + std::to_string(guess), "alice", now);
    // Exactly the bound, not merely at most: a full table gives up only as many entries as it
    // needs for the newcomers.
    EXPECT_EQ(throttle.KeptAddresses(), LoginThrottle::kMostKept);
    EXPECT_EQ(throttle.KeptPairs(), LoginThrottle::kMostKept);
    // The loop moved `now` on after the last failure, so 1 ms of the wait has passed. Expecting
    // the whole kFirst means that a started second counts as a full one.
    EXPECT_EQ(throttle.WaitFor("10.1." + std::to_string(sent - 1), "alice", now), kFirst)
        << "the latest is kept";
    // Asked at `start`, when this pair's wait would still be running in full, so 0s can only mean
    // that its entry is gone.
    EXPECT_EQ(throttle.WaitFor("10.1.0", "alice", start), 0s) << "the quietest was dropped";

    // By now every earlier wait has been over for at least a quarter of an hour. This single
    // failure has to clear them all, leaving just its own entry in each table.
    throttle.Failed("10.2.0", "bob", now + kFirst + kQuarterHour);
    EXPECT_EQ(throttle.KeptAddresses(), 1u) << "the forgotten were swept out";
    EXPECT_EQ(throttle.KeptPairs(), 1u);
}

// --- the budget of password checks -------------------------------------------------------

struct Tries {
    std::chrono::milliseconds at;
    int tries;
    // With 5 tries and 4 given, attempts 0 to 3 must succeed and attempt 4 must fail.
    int given; // the first this many are given, the rest refused
};

struct BudgetCase {
    const char* name;
    std::vector<Tries> steps;
};

class Budget : public testing::TestWithParam<BudgetCase> {};

TEST_P(Budget, GivesChecksAtItsRateAndNoMore) {
    // Eight checks a second and a burst of eight, so one check comes back every 125 ms; the times
    // in the table are built on that.
    CheckBudget budget(8, 8);
    const Clock::time_point start = Clock::time_point{} + 1h;
    // The same budget goes through all steps of a row, so what one step spends is missing in the
    // next. The tries within a step share one moment, and nothing refills between them.
    for (const Tries& step : GetParam().steps)
        for (int attempt = 0; attempt < step.tries; ++attempt)
            EXPECT_EQ(budget.Take(start + step.at), attempt < step.given)
                << "attempt " << attempt + 1 << " at " << step.at.count() << " ms";
}

// After the burst is spent, 124 ms is just short of one check and 125 ms brings exactly one, so
// the refused try in between must not lose the part already gathered. When time runs back from 1s
// to 500ms, the later mark has to stay: 1125ms then brings one check, whereas counting from 500ms
// would bring five.
const BudgetCase kBudgetCases[] = {
    {"StartsWithABurstOfOneSecond", {{0ms, 10, 8}}},
    {"RefillsAtItsRate", {{0ms, 8, 8}, {124ms, 1, 0}, {125ms, 2, 1}, {250ms, 2, 1}}},
    {"HalfASecondBringsHalfTheBurst", {{0ms, 8, 8}, {500ms, 5, 4}}},
    {"AnHourBringsNoMoreThanTheBurst", {{0ms, 8, 8}, {3600s, 10, 8}}},
    {"TimeRunningBackBringsNothing", {{1s, 8, 8}, {500ms, 1, 0}, {1125ms, 2, 1}}},
};
INSTANTIATE_TEST_SUITE_P(Rules, Budget, testing::ValuesIn(kBudgetCases), CaseName<BudgetCase>);

// --- where a POST comes from --------------------------------------------------------------

struct OriginCase {
    const char* name;
    // In all three optionals, nullopt is a header that was not sent and "" one that was sent
    // empty. The table treats them differently: no Origin can pass, an empty one is refused.
    std::optional<std::string> origin;
    std::optional<std::string> fetchSite;
    std::optional<std::string> host;
    bool tls;
    bool passes;
};

class PostOrigin : public testing::TestWithParam<OriginCase> {};

TEST_P(PostOrigin, PassesOnlyFromThisServersOwnPagesOrFromNoBrowser) {
    const OriginCase& c = GetParam();
    EXPECT_EQ(SentFromOwnSite(c.origin, c.fetchSite, c.host, c.tls), c.passes);
}

const std::nullopt_t kNone = std::nullopt;
// Each header that is present must agree, so one good header does not make up for a bad one. Host
// names compare without regard to case, but the fetch site must match exactly: "Same-Origin" is
// refused. A "null" origin passes only beside "same-origin"; "none", enough when there is no
// Origin, does not rescue it.
const OriginCase kOriginCases[] = {
    {"NeitherHeaderNoBrowser", kNone, kNone, "kesto.example:8443", true, true},
    {"NeitherHeaderNorHost", kNone, kNone, kNone, true, true},
    {"OwnOrigin", "https://kesto.example:8443", kNone, "kesto.example:8443", true, true},
    {"OwnOriginPlain", "http://127.0.0.1:8080", kNone, "127.0.0.1:8080", false, true},
    {"OwnOriginInOtherCase", "https://Kesto.Example", kNone, "kesto.example", true, true},
    {"OwnOriginHostWithTheDefaultPort", "https://kesto.example", kNone, "kesto.example:443", true,
     true},
    {"OwnOriginAndSameOrigin", "https://kesto.example", "same-origin", "kesto.example", true, true},
    {"SameOriginAlone", kNone, "same-origin", "kesto.example", true, true},
    {"TypedInOrBookmarked", kNone, "none", "kesto.example", true, true},
    {"OtherSite", "https://evil.example", kNone, "kesto.example", true, false},
    {"OtherSiteEndingInOurs", "https://evil.kesto.example", kNone, "kesto.example", true, false},
    {"OursAsAPrefixOfAnother", "https://kesto.example.evil", kNone, "kesto.example", true, false},
    {"OtherPort", "https://kesto.example:8444", kNone, "kesto.example:8443", true, false},
    {"PlainOriginOnTls", "http://kesto.example", kNone, "kesto.example", true, false},
    {"TlsOriginOnPlain", "https://127.0.0.1:8080", kNone, "127.0.0.1:8080", false, false},
    {"NullOriginAlone", "null", kNone, "kesto.example", true, false},
    {"NullOriginOfOwnPageUnderNoReferrer", "null", "same-origin", "kesto.example", true, true},
    {"NullOriginTypedIn", "null", "none", "kesto.example", true, false},
    {"NullOriginCrossSite", "null", "cross-site", "kesto.example", true, false},
    {"EmptyOrigin", "", kNone, "kesto.example", true, false},
    {"OriginWithoutHost", "https://kesto.example", kNone, kNone, true, false},
    {"OriginWithEmptyHost", "https://kesto.example", kNone, "", true, false},
    {"SameSite", kNone, "same-site", "kesto.example", true, false},
    {"CrossSite", kNone, "cross-site", "kesto.example", true, false},
    {"EmptyFetchSite", kNone, "", "kesto.example", true, false},
    {"UnknownFetchSite", kNone, "Same-Origin", "kesto.example", true, false},
    {"OwnOriginButCrossSite", "https://kesto.example", "cross-site", "kesto.example", true, false},
    {"SameOriginButOtherOrigin", "https://evil.example", "same-origin", "kesto.example", true,
     false},
};
INSTANTIATE_TEST_SUITE_P(Rules, PostOrigin, testing::ValuesIn(kOriginCases), CaseName<OriginCase>);

// --- the login state from several threads -------------------------------------------------

GateRequest LoginRequest(const std::string& address, const std::string& user,
                         const std::string& password) {
    // The form is joined without encoding, so `user` and `password` must hold no '&', '%', '+' or
    // '='. The fixed `next` decodes to "/".
    GateRequest request;
    request.method = GateRequest::Method::Post;
    request.segments = {"login"};
    request.form =
        QByteArray::fromStdString("user=" + user + "&password=" + password + "&next=%2F");
    request.address = address;
    return request;
}

// Logins, failures, page admissions and logouts from several threads at once each get the
// answer they would alone (and, under the sanitizers, touch nothing another thread holds).
TEST(LoginsFromThreads, EachGetsTheAnswerItWouldAlone) {
    Logins logins;
    // Set before the threads start and not changed by the test afterwards.
    logins.users = {{"alice", HashPassword("pw")}};
    // Bound to the budget: 4 threads with 2 checks each use up all eight, so a fifth thread could
    // have its login refused.
    constexpr int kThreads = 4;
    constexpr int kAdmissions = 300;
    std::atomic<int> admitted = 0;
    std::atomic<int> refusedAfterLogout = 0;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        // `thread` is captured by value because the loop goes on changing it; the rest is shared
        // by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, thread] {
            // An address for each thread keeps one thread's wrong password from counting towards
            // another's wait.
            const std::string address = "10.0.0." + std::to_string(thread);
            // Two checks each: within the budget's burst of eight.
            const auto wrong =
                LoginRoute(LoginRequest(address, "alice", "no"), logins, Clock::now());
            EXPECT_EQ(wrong->status, HttpReply::Status::Unauthorized);
            const auto right =
                LoginRoute(LoginRequest(address, "alice", "pw"), logins, Clock::now());
            // Ends only this thread's function. Without a login there is no cookie to go on with,
            // and the totals below then fall short.
            ASSERT_EQ(right->status, HttpReply::Status::SeeOther);
            std::string cookie;
            // Keeps only the name=value part before the first ';', which is what a browser sends
            // back. With no ';' the -1 becomes npos and the whole value is taken.
            for (const auto& [name, value] : right->headers)
                if (name == "Set-Cookie")
                    cookie = value.toStdString().substr(0, value.indexOf(';'));
            GateRequest page;
            page.cookie = cookie;
            for (int admission = 0; admission < kAdmissions; ++admission) {
                // An Admission holds either the user's name or the reply that turns the request
                // away. Other threads may already have logged alice out of their own sessions, and
                // this one must still be admitted.
                const Admission a = Admit(page, logins, Clock::now());
                if (std::holds_alternative<std::string>(a) && std::get<std::string>(a) == "alice")
                    ++admitted;
                // The throttle taken from every thread at once, without checks.
                logins.throttle.Failed(address + "." + std::to_string(admission), "bob",
                                       Clock::now());
            }
            // A copy of the page request, so it carries the cookie of the session to be ended.
            GateRequest logout = page;
            logout.method = GateRequest::Method::Post;
            logout.segments = {"logout"};
            EXPECT_EQ(LoginRoute(logout, logins, Clock::now())->status,
                      HttpReply::Status::SeeOther);
            // The same cookie once more: it must now be turned away, so the logout has to end the
            // session at the server.
            if (std::holds_alternative<HttpReply>(Admit(page, logins, Clock::now())))
                ++refusedAfterLogout;
        });
    }
    // Joined before the counters are read, so the sums are final.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(admitted, kThreads * kAdmissions);
    EXPECT_EQ(refusedAfterLogout, kThreads);
    // 4 * 300 = 1200 addresses, each failed once for bob. The threads' own four are not among
    // them, because the right password cleared the failure before it. The sum must stay within
    // LoginThrottle::kMostKept, or entries would be dropped.
    EXPECT_EQ(logins.throttle.KeptAddresses(), std::size_t{kThreads * kAdmissions});
}

} // namespace
