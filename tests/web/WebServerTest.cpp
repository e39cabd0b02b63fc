// kesto-web's server: its limits as options, parsed and refused; requests beyond them refused
// with their status and the connection closed, what followed never read as another request;
// the reports on a lane of their own, so that a page never waits behind one, and HEAD of a
// report answered without making it.
#include "HttpClient.h"
#include "WebFixture.h"
#include "WebProcess.h"

#include "support/TempDir.h"
#include "web/OpenFiles.h"
#include "web/WebOptions.h"

#include <QDateTime>
#include <arpa/inet.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <tuple>
#include <unistd.h>

namespace {

// The name becomes the suffix of the generated test's name, so within one suite it must be unique
// and hold letters, digits or underscores alone.
struct LimitCase {
    std::string name;
    std::vector<std::string> arguments;
    std::string error; // empty: taken; else a part of the message
};

// GoogleTest prints a parameter through this when a case fails; without it, it would fall back to
// dumping the bytes of the struct.
std::ostream& operator<<(std::ostream& out, const LimitCase& c) {
    return out << c.name;
}

class WebLimitOptions : public testing::TestWithParam<LimitCase> {};

// A case that is taken must leave the error exactly empty, while a refused one is matched on a
// part of its message, so that the rest of the wording can change freely.
TEST_P(WebLimitOptions, AreTakenWithinTheirRangeAndRefusedOtherwise) {
    const LimitCase& c = GetParam();
    const ParsedWebOptions parsed = ParseWebOptions(c.arguments);
    if (c.error.empty())
        EXPECT_EQ(parsed.error, "");
    else
        EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
}

// The refusals cover values outside the range (100 under 1024, 3601 just over 3600), text that is
// no plain whole number ("-1", "many", "1e4"), and an option with nothing after it. "Huge" is
// larger than 64 bits can hold (18446744073709551615), so it has to be refused rather than wrapped
// round to a number that happens to be in range.
INSTANTIATE_TEST_SUITE_P(
    Cases, WebLimitOptions,
    testing::Values(
        LimitCase{"HeaderBytes", {"--max-header-bytes", "2048"}, ""},
        LimitCase{"BodyBytesJoined", {"--max-body-bytes=4096"}, ""},
        LimitCase{
            "Connections", {"--max-connections", "10", "--max-connections-per-address", "2"}, ""},
        LimitCase{"Timeouts", {"--idle-timeout", "5", "--header-timeout", "1"}, ""},
        LimitCase{"Threads", {"--threads", "1"}, ""},
        LimitCase{"Zero", {"--threads", "0"}, "--threads takes a whole number from 1 to 256"},
        LimitCase{"BelowTheLeast", {"--max-header-bytes", "100"}, "from 1024"},
        LimitCase{"AboveTheMost", {"--header-timeout", "3601"}, "to 3600"},
        LimitCase{"Negative", {"--idle-timeout", "-1"}, "not \"-1\""},
        LimitCase{"NotANumber", {"--max-connections", "many"}, "not \"many\""},
        LimitCase{"Exponent", {"--max-body-bytes", "1e4"}, "not \"1e4\""},
        LimitCase{"Huge", {"--max-connections", "99999999999999999999"}, "whole number"},
        LimitCase{"Missing", {"--max-connections-per-address"}, "needs a value"}),
    [](const testing::TestParamInfo<LimitCase>& info) { return info.param.name; });

TEST(WebLimitOptions, HaveTheirDefaults) {
    const ServerLimits limits = ParseWebOptions({}).options.limits;
    EXPECT_EQ(limits.maxHeaderBytes, 16384u);
    EXPECT_EQ(limits.maxBodyBytes, 16384u);
    EXPECT_EQ(limits.maxConnections, 1024u);
    EXPECT_EQ(limits.maxConnectionsPerAddress, 64u);
    EXPECT_EQ(limits.idleTimeoutSeconds, 30u);
    EXPECT_EQ(limits.headerTimeoutSeconds, 10u);
    EXPECT_EQ(limits.threads, 4u);
}

// Acts on the test's own process. 1 << 20 is 1048576 connections, and the message asks for 1048640
// files: 64 on top of one for each connection. That sum is already past the usual fs.nr_open, so
// the refusal does not depend on the limits the test is started with.
TEST(WebLimitOptions, TheOpenFilesTheConnectionsNeedAreMadeRoomForOrTheStartRefused) {
    EXPECT_EQ(MakeRoomForConnections(16), "");
    // Beyond what Linux lets any process open (fs.nr_open is 1048576 unless raised).
    const std::string refused = MakeRoomForConnections(1 << 20);
    EXPECT_NE(refused.find("--max-connections 1048576 needs 1048640 open files"), std::string::npos)
        << refused;
}

// Sends `bytes` on a connection of its own and reads what comes back until the server closes
// it (at most 20 s).
std::string Exchange(quint16 port, const std::string& bytes) {
    // Close-on-exec keeps the socket out of programs started meanwhile; a copy held there would
    // keep the connection open after close() here.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The limit holds for each recv: after 20 s of silence it returns -1, the loop below ends, and
    // whatever had arrived by then is the answer.
    const timeval limit{20, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::string answer;
    // A failed connect leaves the answer empty, which the callers' checks then report.
    // MSG_NOSIGNAL matters because writing to a connection the server has already closed would
    // otherwise raise SIGPIPE and end the whole test program.
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        // The server may close before it has read it all: what it answered still counts.
        (void)send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        char buffer[4096];
        for (ssize_t got; (got = recv(fd, buffer, sizeof buffer, 0)) > 0;)
            answer.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    return answer;
}

// Steps on by one character, so overlapping matches count too: "aa" is found twice in "aaa", at 0
// and at 1.
std::size_t CountOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

struct RefusalCase {
    std::string name;
    std::string request; // a second request follows it on the line
    std::string status;
};

std::ostream& operator<<(std::ostream& out, const RefusalCase& c) {
    return out << c.name;
}

// A valid request whose answer would carry "assets" in quotes, which is how a test can tell that
// it was served after all.
const std::string kSecond = "GET /api/assets HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

// One server with small limits, shared by the tests of a suite. GoogleTest keeps the TEST_P cases
// and the TEST_F tests as separate suites, so the set-up and tear-down run for each of the two.
// The TEST_F tests have no parameter and must not call GetParam().
class WebLimits : public testing::TestWithParam<RefusalCase> {
protected:
    static void SetUpTestSuite() {
        s_temp = new TempDir;
        const std::string history = (s_temp->path() / "history.sqlite").string();
        StoreWebHistory(history, QDateTime::currentMSecsSinceEpoch());
        s_web = new WebProcess(history, s_temp->path().string(),
                               {"--max-header-bytes", "2048", "--max-body-bytes", "1024"});
    }
    static void TearDownTestSuite() {
        // The process goes first, since its history lies in the directory that the next line
        // removes.
        delete s_web;
        delete s_temp;
    }
    // Static because each test gets a fixture object of its own, while the server has to outlast
    // them.
    static TempDir* s_temp;
    static WebProcess* s_web;
};
TempDir* WebLimits::s_temp = nullptr;
WebProcess* WebLimits::s_web = nullptr;

TEST_P(WebLimits, RefuseAndCloseWithoutReadingOn) {
    ASSERT_NE(s_web->port(), 0) << s_web->started();
    const RefusalCase& c = GetParam();
    // Both requests go out in one write, so the second may already be in the server's hands when
    // it refuses the first. One status line in the answer shows that it was dropped.
    const std::string answer = Exchange(s_web->port(), c.request + kSecond);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 " + c.status)) << answer;
    EXPECT_EQ(CountOf(answer, "HTTP/1.1 "), 1u) << "what followed was read as a request:\n"
                                                << answer;
    EXPECT_EQ(answer.find("\"assets\""), std::string::npos) << answer;
}

// The filler of 2100 bytes passes the 2048 allowed by itself. The body case sends 1000 bytes,
// under the limit of 1024, but declares 268435456: the refusal has to come from the declared
// length, as that much never arrives. The chunked body is well formed and tiny, and is refused for
// giving no length.
INSTANTIATE_TEST_SUITE_P(
    Cases, WebLimits,
    testing::Values(
        RefusalCase{"HeadersBeyondTheLimit",
                    "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Filler: " + std::string(2100, 'a') +
                        "\r\n\r\n",
                    "431"},
        RefusalCase{"TenThousandHeaderLines",
                    [] {
                        std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n";
                        // Each line is short, but together they come to 108890 bytes, so the limit
                        // has to be held against the sum of the header lines and not against one
                        // of them.
                        for (int n = 0; n < 10000; ++n)
                            request += "X-" + std::to_string(n) + ": y\r\n";
                        return request + "\r\n";
                    }(),
                    "431"},
        RefusalCase{"ABodyBeyondTheLimit",
                    "POST /login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 268435456\r\n\r\n" +
                        std::string(1000, 'a'),
                    "413"},
        RefusalCase{"ABodyWithoutItsLength",
                    "POST /login HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n"
                    "5\r\nhello\r\n0\r\n\r\n",
                    "411"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

TEST_F(WebLimits, OnPlainHttpNoReplyAsksForHttps) {
    ASSERT_NE(s_web->port(), 0) << s_web->started();
    EXPECT_EQ(Get(s_web->port(), "/").Header("strict-transport-security"), "");
}

// Needs a server of its own, as the one in WebLimits speaks plain HTTP. The targets take in a
// page, a static file, two errors and a HEAD, because headers are easily left off replies made on
// another path. 31536000 is 365 * 24 * 3600 seconds.
TEST(WebOverTls, EveryReplyTellsBrowsersToKeepToHttpsForAYear) {
    TempDir temp;
    const std::string history = (temp.path() / "history.sqlite").string();
    ASSERT_NO_FATAL_FAILURE(StoreWebHistory(history, QDateTime::currentMSecsSinceEpoch()));
    const WebProcess web(history, temp.path().string(),
                         {"--tls-cert", KESTO_WEB_FIXTURES "/test-cert.pem", "--tls-key",
                          KESTO_WEB_FIXTURES "/test-key.pem"});
    ASSERT_NE(web.port(), 0) << web.started();
    for (const auto& [method, target, status] :
         {std::tuple{"GET", "/", 200}, std::tuple{"GET", "/static/kesto-web.css", 200},
          std::tuple{"GET", "/nowhere", 404}, std::tuple{"POST", "/", 405},
          std::tuple{"HEAD", "/report/1.pdf", 200}}) {
        const HttpAnswer answer = Ask(web.port(), HttpRequest{method, target, {}, {}, true});
        EXPECT_EQ(answer.status, status) << method << " " << target;
        EXPECT_EQ(answer.Header("strict-transport-security"), "max-age=31536000")
            << method << " " << target;
        EXPECT_EQ(answer.Header("x-content-type-options"), "nosniff") << method << " " << target;
    }
}

TEST_F(WebLimits, AnswerWhatIsWithinThemAndKeepTheConnection) {
    ASSERT_NE(s_web->port(), 0) << s_web->started();
    // The first request is 1957 bytes long, just within 2048; the three together are 2063, so the
    // limit must start afresh with each request. "Connection: close" on the last makes the server
    // end the connection, so Exchange returns without waiting out its timeout.
    const std::string answer =
        Exchange(s_web->port(), "GET /api/assets HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Filler: " +
                                    std::string(1900, 'a') + "\r\n\r\n" + kSecond +
                                    "GET /api/due HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                    "Connection: close\r\n\r\n");
    EXPECT_EQ(CountOf(answer, "HTTP/1.1 200 OK"), 3u) << answer;
}

// A kesto-web of the test's own beside a kesto-report that says it started and waits until
// the test lets it go: a report takes as long as the test wants.
class WebLanes : public testing::Test {
protected:
    // The script is put beside a copy of kesto-web, and the server is started from that copy so
    // that it runs this kesto-report. Should an assertion here fail, GoogleTest skips the test's
    // body but still calls TearDown.
    void SetUp() override {
        const std::filesystem::path bin = m_temp.path() / "bin";
        std::filesystem::create_directory(bin);
        std::filesystem::copy_file(KESTO_WEB_PROGRAM, bin / "kesto-web");
        std::ofstream script(bin / "kesto-report");
        // $$ is the shell's process id, so each run leaves a file of its own for ReportsStarted to
        // count. The script then polls for the release file and exits with 1, having written no
        // report.
        script << "#!/bin/sh\ntouch " << (m_temp.path() / "started-$$").string()
               << "\nwhile [ ! -e " << Release() << " ]; do sleep 0.05; done\nexit 1\n";
        // Closed before anything runs it: this flushes the text, and Linux refuses to execute a
        // file that is still open for writing.
        script.close();
        std::filesystem::permissions(bin / "kesto-report", std::filesystem::perms::owner_all);
        const std::string history = (m_temp.path() / "history.sqlite").string();
        ASSERT_NO_FATAL_FAILURE(StoreWebHistory(history, QDateTime::currentMSecsSinceEpoch()));
        m_web =
            std::make_unique<WebProcess>(history, m_temp.path().string(),
                                         std::vector<std::string>{}, (bin / "kesto-web").string());
        ASSERT_NE(m_web->port(), 0) << m_web->started();
    }
    // Creating the empty file is enough, as the script tests only that it exists. This lets go any
    // script still waiting, before m_web is destroyed.
    void TearDown() override { std::ofstream(Release()).close(); }

    std::string Release() const { return (m_temp.path() / "release").string(); }
    std::size_t ReportsStarted() const {
        std::size_t started = 0;
        for (const auto& entry : std::filesystem::directory_iterator(m_temp.path()))
            started += entry.path().filename().string().starts_with("started-") ? 1 : 0;
        return started;
    }

    // Declared before m_web so that it is destroyed after it: the server is gone before its
    // directory is.
    TempDir m_temp;
    std::unique_ptr<WebProcess> m_web;
};

TEST_F(WebLanes, APageIsAnsweredWhileReportsAreMadeAndAThirdReportIsBusy) {
    const quint16 port = m_web->port();
    // Get blocks until the report is answered, so each runs on a thread. std::launch::async is
    // needed: a deferred call would not begin before get(), and the wait below would never see two
    // reports.
    auto first = std::async(std::launch::async, [port] { return Get(port, "/report/1.pdf"); });
    auto second = std::async(std::launch::async, [port] { return Get(port, "/report/2.pdf"); });
    // Both scripts must be running before anything else is asked; otherwise the third report could
    // find a free thread and be started instead of refused.
    ASSERT_TRUE(WaitFor([this] { return ReportsStarted() == 2; }, 20000));
    // Both report threads are held: pages, scripts and the API are still answered.
    for (const char* target : {"/", "/static/kesto-web.css", "/api/assets"})
        EXPECT_EQ(Get(port, target).status, 200) << target;
    const HttpAnswer busy = Get(port, "/report/3.pdf");
    EXPECT_EQ(busy.status, 503) << busy.body;
    EXPECT_EQ(busy.Header("retry-after"), "1");
    // Still two: the third was turned away without its program being run.
    EXPECT_EQ(ReportsStarted(), 2u);
    std::ofstream(Release()).close();
    // The program made no PDF: each says so.
    EXPECT_EQ(first.get().status, 500);
    EXPECT_EQ(second.get().status, 500);
}

TEST_F(WebLanes, HeadOfAReportAnswersItsHeadersWithoutMakingIt) {
    const HttpAnswer head = Ask(m_web->port(), "HEAD", "/report/1.pdf");
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.Header("content-type"), "application/pdf");
    EXPECT_EQ(head.Header("content-disposition"), "inline; filename=\"test-1.pdf\"");
    EXPECT_NE(head.Header("content-security-policy"), "");
    // Only making it tells its length: none is said rather than a wrong one.
    EXPECT_EQ(head.Header("content-length"), "");
    EXPECT_EQ(head.body, "");
    // A report that does not exist is still told apart from one that does, and the count below
    // shows that neither answer ran the program.
    EXPECT_EQ(Ask(m_web->port(), "HEAD", "/report/999.pdf").status, 404);
    EXPECT_EQ(ReportsStarted(), 0u);
}

} // namespace
