// kesto-web probed from loopback as a hostile client of the plant network would probe it:
// connections by the hundred opened and dropped or left idle, a body and a head of hundreds of
// megabytes, a second request hidden behind ten thousand header lines, TLS suites without
// forward secrecy. Through each, a normal client is answered within a second and the server's
// memory stays bounded; a server that fails one holds up everyone else, or runs out of memory.
#include "HttpClient.h"
#include "ProcessMemory.h"
#include "RawConnection.h"
#include "TlsHandshake.h"
#include "WebFixture.h"
#include "web/UsersFile.h"

#include <QDateTime>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>

#include <sys/resource.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The server's --header-timeout and --idle-timeout where a case waits them out.
constexpr int kShortTimeoutS = 4;
// What a normal client may take while the server is probed: a server that holds its clients
// back makes them wait seconds, and answers in milliseconds otherwise.
constexpr auto kNormalAnswerLimit = 1000ms;
// kesto-web's default limit of connections from one address.
constexpr int kConnectionsPerAddress = 64;
// The most resident memory the server may take whatever a client sends before logging in.
constexpr long kMostResidentKib = 100 * 1024;
// Source addresses share the idle connections out below the limit per address.
constexpr int kConnectionsPerSource = 50;

enum class Transport { Tls, Plain };

std::string TransportName(Transport transport) {
    return transport == Transport::Tls ? "Tls" : "Plain";
}

// The n-th loopback source address of a hostile client: 127.0.0.2, 127.0.0.3, ...; 127.0.0.1
// is the normal client's.
std::string HostileSource(int n) {
    return "127.0.0." + std::to_string(2 + n);
}

// What every case needs once: a history, a users file, and room for the connections the cases
// open, in this program and in kesto-web, which inherits the limit.
class HostileClients : public testing::Test {
protected:
    static void SetUpTestSuite() {
        rlimit files{};
        ::getrlimit(RLIMIT_NOFILE, &files);
        files.rlim_cur = std::max<rlim_t>(files.rlim_cur, std::min<rlim_t>(files.rlim_max, 4096));
        ::setrlimit(RLIMIT_NOFILE, &files);
        s_temp = new TempDir;
        const std::filesystem::path& folder = s_temp->path();
        StoreWebHistory((folder / "history.sqlite").string(), QDateTime::currentMSecsSinceEpoch());
        ASSERT_EQ(WriteUsersFile((folder / "users").string(), {{"alice", HashPassword("pw")}}), "");
    }
    static void TearDownTestSuite() {
        delete s_temp;
        s_temp = nullptr;
    }

    static std::string Shared(const char* name) { return (s_temp->path() / name).string(); }
    static std::string Fixture(const char* name) {
        return std::string(KESTO_WEB_FIXTURES "/") + name;
    }

    // kesto-web with the users file, over TLS with the EC certificate (or `certificate` and
    // `key`) or plain, with `options` beside.
    void Start(Transport transport, std::vector<std::string> options = {},
               const char* certificate = "test-cert.pem", const char* key = "test-key.pem") {
        m_transport = transport;
        options.insert(options.end(), {"--users", Shared("users")});
        if (transport == Transport::Tls)
            options.insert(options.end(),
                           {"--tls-cert", Fixture(certificate), "--tls-key", Fixture(key)});
        m_web =
            std::make_unique<WebProcess>(Shared("history.sqlite"), m_temp.path().string(), options);
        ASSERT_NE(m_web->port(), 0) << m_web->started();
        // The first answer loads what either side loads once (OpenSSL, the login form): the
        // normal client measured after a probe is answered as any later one.
        ASSERT_TRUE(NormalClientAnswered(std::chrono::milliseconds(kHttpAnswerLimitMs)));
    }

    static std::vector<std::string> ShortTimeouts() {
        return {"--header-timeout", std::to_string(kShortTimeoutS), "--idle-timeout",
                std::to_string(kShortTimeoutS)};
    }

    bool Tls() const { return m_transport == Transport::Tls; }
    std::string Origin() const {
        return (Tls() ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(m_web->port());
    }
    // The header lines of a browser's request to the server.
    std::string Host() const { return "Host: 127.0.0.1:" + std::to_string(m_web->port()) + "\r\n"; }
    std::string HostAndOrigin() const { return Host() + "Origin: " + Origin() + "\r\n"; }

    // A client from 127.0.0.1 connecting anew gets the login form within the limit.
    testing::AssertionResult
    NormalClientAnswered(std::chrono::milliseconds limit = kNormalAnswerLimit) const {
        const auto start = Clock::now();
        const int limitMs = static_cast<int>(limit.count());
        HttpConnection connection(m_web->port(), Tls(), {}, limitMs);
        const auto connected = Clock::now() - start;
        const HttpAnswer answer =
            connection.Ask(HttpRequest{"GET", "/login", {}, {}, Tls()}, false,
                           std::max(0, limitMs - static_cast<int>(connected / 1ms)));
        const auto took = Clock::now() - start;
        if (answer.status == 200 && took < limit)
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << "a normal client got status " << answer.status << " after " << took / 1ms
               << " ms (connected after " << connected / 1ms << " ms)";
    }

    RawConnection Raw() const {
        return Tls() ? RawConnection::Tls(m_web->port()) : RawConnection::Tcp(m_web->port());
    }

    // `count` TCP connections to the server's port, nothing sent, from hostile addresses
    // `perSource` at a time; fewer when the server stopped taking them.
    std::vector<RawConnection> Connections(int count, int perSource) const {
        std::vector<RawConnection> connections;
        for (int made = 0; made < count; ++made) {
            RawConnection connection =
                RawConnection::Tcp(m_web->port(), HostileSource(made / perSource), 2000);
            if (!connection.IsOpen())
                break;
            connections.push_back(std::move(connection));
        }
        return connections;
    }

    TempDir m_temp;
    Transport m_transport = Transport::Plain;
    std::unique_ptr<WebProcess> m_web;

private:
    static TempDir* s_temp;
};

TempDir* HostileClients::s_temp = nullptr;

int OpenCount(std::vector<RawConnection>& connections) {
    return static_cast<int>(std::ranges::count_if(
        connections, [](RawConnection& connection) { return !connection.ClosedNow(); }));
}

// --- Connections opened and dropped ----------------------------------------------------------

struct DropProbe {
    Transport transport;
    int connections;
};

// As the case is named in the listing.
void PrintTo(const DropProbe& probe, std::ostream* out) {
    *out << TransportName(probe.transport) << probe.connections;
}

class DroppedConnections : public HostileClients, public testing::WithParamInterface<DropProbe> {};

// Connections opened all at once, held by the server, then dropped before a byte: a server
// that counts them as pending handshakes and stops accepting is lost for good.
TEST_P(DroppedConnections, LeaveTheServerAnsweringAtOnce) {
    Start(GetParam().transport);
    std::vector<RawConnection> connections =
        Connections(GetParam().connections, kConnectionsPerSource);
    EXPECT_EQ(OpenCount(connections), GetParam().connections) << "each one was taken";
    for (RawConnection& connection : connections)
        connection.Drop();
    EXPECT_TRUE(NormalClientAnswered());
    // Dropped twice over, in between the normal client's requests.
    for (int round = 0; round < 2; ++round) {
        for (RawConnection& connection : Connections(GetParam().connections, kConnectionsPerSource))
            connection.Drop();
        EXPECT_TRUE(NormalClientAnswered()) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Hostile, DroppedConnections,
                         testing::Values(DropProbe{Transport::Tls, 30},
                                         DropProbe{Transport::Tls, 300},
                                         DropProbe{Transport::Plain, 30},
                                         DropProbe{Transport::Plain, 300}),
                         testing::PrintToStringParamName());

// --- Connections left idle -------------------------------------------------------------------

class IdleConnections : public HostileClients, public testing::WithParamInterface<DropProbe> {};

// Connections that send nothing, not even a ClientHello, each address below its limit: a
// normal client is answered while they are open, and the server closes them after its header
// timeout, so that they never take up its files for good.
TEST_P(IdleConnections, AreClosedAfterTheTimeoutAndHoldNobodyBack) {
    Start(GetParam().transport, ShortTimeouts());
    const int count = GetParam().connections;
    const auto opening = Clock::now();
    std::vector<RawConnection> idle = Connections(count, kConnectionsPerSource);
    ASSERT_EQ(OpenCount(idle), count) << "each one was taken";
    EXPECT_TRUE(NormalClientAnswered());
    const auto beforeTimeout = Clock::now() - opening;
    // What follows shows them open meanwhile only while the timeout cannot have passed.
    ASSERT_LT(beforeTimeout, std::chrono::seconds(kShortTimeoutS))
        << "opening them took too long to tell";
    EXPECT_EQ(OpenCount(idle), count) << "open while the normal client was answered";

    int closed = 0;
    for (RawConnection& connection : idle)
        closed += connection.ReadUntilClosed(kShortTimeoutS * 1000 + 10000) ? 1 : 0;
    EXPECT_EQ(closed, count) << "closed by the server after " << kShortTimeoutS << " s";
    // Without an answer: a TLS alert at most.
    for (RawConnection& connection : idle)
        EXPECT_EQ(connection.received().find("HTTP/"), std::string::npos) << connection.received();
    EXPECT_TRUE(NormalClientAnswered());
}

INSTANTIATE_TEST_SUITE_P(Hostile, IdleConnections,
                         testing::Values(DropProbe{Transport::Tls, 200},
                                         DropProbe{Transport::Plain, 1000}),
                         testing::PrintToStringParamName());

// One address may hold its share of connections and no more: the rest are closed at once, long
// before any timeout, and those it holds, and everyone else, go on.
TEST_F(HostileClients, OneAddressBeyondItsLimitIsRefusedAtOnce) {
    Start(Transport::Plain, {"--header-timeout", "60", "--idle-timeout", "60"});
    std::vector<RawConnection> held = Connections(kConnectionsPerAddress, kConnectionsPerAddress);
    ASSERT_EQ(OpenCount(held), kConnectionsPerAddress);
    for (int more = 0; more < 8; ++more) {
        // Not connected at all is refused too.
        RawConnection beyond = RawConnection::Tcp(m_web->port(), HostileSource(0), 2000);
        EXPECT_TRUE(beyond.ReadUntilClosed(5000)) << "closed at once, not after 60 s";
    }
    EXPECT_EQ(OpenCount(held), kConnectionsPerAddress) << "those within the limit stay open";
    EXPECT_TRUE(NormalClientAnswered());
}

// --- Requests too large to keep --------------------------------------------------------------

struct LargeProbe {
    const char* name;
    Transport transport;
    const char* head;        // the request line, headers, and for a body its start; Host and
                             // Origin go in after the request line
    std::uint64_t fillBytes; // bytes of 'a' streamed after the head
    const char* tail;        // after them
    int status;              // the refusal
};

constexpr std::uint64_t kMiB = 1024 * 1024;

const LargeProbe kLargeProbes[] = {
    {"LoginBodyOverTls", Transport::Tls,
     "POST /login HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
     "Content-Length: 268435456\r\n\r\nuser=alice&password=",
     256 * kMiB - 20, "", 413},
    {"BodyOnPlainHttp", Transport::Plain,
     "POST /api/assets HTTP/1.1\r\nContent-Type: application/octet-stream\r\n"
     "Content-Length: 268435456\r\n\r\n",
     256 * kMiB, "", 413},
    {"HeaderOverTls", Transport::Tls, "GET /login HTTP/1.1\r\nX-Filler: ", 512 * kMiB, "\r\n\r\n",
     431},
    {"HeaderOnPlainHttp", Transport::Plain, "GET /login HTTP/1.1\r\nX-Filler: ", 512 * kMiB,
     "\r\n\r\n", 431},
};

void PrintTo(const LargeProbe& probe, std::ostream* out) {
    *out << probe.name;
}

class LargeRequests : public HostileClients, public testing::WithParamInterface<LargeProbe> {};

// The body or head is streamed until the server answers: it refuses it long before the end,
// without keeping it, and answers the next client as ever.
TEST_P(LargeRequests, AreRefusedWithinBoundedMemory) {
    const LargeProbe& probe = GetParam();
    Start(probe.transport);
    const ResidentMemory before = ResidentMemoryOf(m_web->pid());
    ASSERT_GT(before.nowKib, 0);

    RawConnection hostile = Raw();
    const std::string head = probe.head;
    const std::size_t lineEnd = head.find("\r\n") + 2;
    const std::string withHost = head.substr(0, lineEnd) + HostAndOrigin() + head.substr(lineEnd);
    const std::uint64_t total = withHost.size() + probe.fillBytes + std::strlen(probe.tail);
    const std::uint64_t sent = hostile.Send(withHost, probe.fillBytes, probe.tail, 120000);
    hostile.ReadUntilClosed(10000);
    const std::vector<HttpAnswer> answers = AnswersIn(hostile.received());
    ASSERT_EQ(answers.size(), 1u) << hostile.received().substr(0, 500);
    EXPECT_EQ(answers[0].status, probe.status);
    EXPECT_LT(sent, total / 4) << "refused before the end came";

    const ResidentMemory after = ResidentMemoryOf(m_web->pid());
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer holds memory of its own beside the program's: the growth is bounded.
    EXPECT_LT(after.peakKib - before.nowKib, kMostResidentKib) << "KiB before " << before.nowKib;
#else
    EXPECT_LT(after.peakKib, kMostResidentKib) << "KiB before " << before.nowKib;
    EXPECT_LT(after.nowKib, kMostResidentKib);
#endif
    EXPECT_TRUE(NormalClientAnswered());
}

INSTANTIATE_TEST_SUITE_P(Hostile, LargeRequests, testing::ValuesIn(kLargeProbes),
                         testing::PrintToStringParamName());

// Ten thousand header lines, the length of a body among the last, and a second request in the
// body: the head is refused whole and the connection closed, so that the body is never read as
// a request of its own (which a proxy in front would not see).
TEST_F(HostileClients, TenThousandHeaderLinesAreRefusedNeverReadAsTwoRequests) {
    Start(Transport::Plain);
    const std::string smuggled = "GET /static/kesto-web.css HTTP/1.1\r\n" + Host() + "\r\n";
    std::string request = "POST /login HTTP/1.1\r\n" + HostAndOrigin() +
                          "Content-Type: application/x-www-form-urlencoded\r\n";
    for (int line = 0; line < 10000; ++line)
        request += "X-Line-" + std::to_string(line) + ": x\r\n";
    request += "Content-Length: " + std::to_string(smuggled.size()) + "\r\n\r\n" + smuggled;

    RawConnection hostile = RawConnection::Tcp(m_web->port());
    hostile.Send(request);
    EXPECT_TRUE(hostile.ReadUntilClosed(10000)) << "the connection is closed after the refusal";
    const std::vector<HttpAnswer> answers = AnswersIn(hostile.received());
    ASSERT_EQ(answers.size(), 1u) << hostile.received().substr(0, 2000);
    EXPECT_EQ(answers[0].status, 431);
    EXPECT_EQ(hostile.received().find("text/css"), std::string::npos);
    EXPECT_TRUE(NormalClientAnswered());
}

// --- TLS --------------------------------------------------------------------------------------

struct SuiteProbe {
    std::vector<std::string> options; // of openssl s_client
    bool made;
};

struct CertificateProbe {
    const char* name;
    const char* certificate;
    const char* key;
    std::vector<SuiteProbe> suites;
};

// Older protocols need OpenSSL's lowest security level to be offered at all.
const std::vector<SuiteProbe> kEveryCertificate = {
    {{"-tls1_3"}, true},
    {{"-tls1_2"}, true},
    {{"-tls1_1", "-cipher", "DEFAULT@SECLEVEL=0"}, false},
    {{"-tls1", "-cipher", "DEFAULT@SECLEVEL=0"}, false},
};

std::vector<CertificateProbe> CertificateProbes() {
    std::vector<CertificateProbe> probes = {
        {"Rsa",
         "test-rsa-cert.pem",
         "test-rsa-key.pem",
         {
             {{"-tls1_2", "-cipher", "AES128-SHA"}, false},           // static RSA, CBC, SHA-1
             {{"-tls1_2", "-cipher", "AES128-GCM-SHA256"}, false},    // static RSA: no FS
             {{"-tls1_2", "-cipher", "ECDHE-RSA-AES128-SHA"}, false}, // CBC: not AEAD
             {{"-tls1_2", "-cipher", "ECDHE-RSA-AES128-GCM-SHA256"}, true},
         }},
        {"Ec",
         "test-cert.pem",
         "test-key.pem",
         {
             {{"-tls1_2", "-cipher", "ECDHE-ECDSA-AES128-SHA"}, false},
             {{"-tls1_2", "-cipher", "ECDHE-ECDSA-AES128-SHA256"}, false},
             {{"-tls1_2", "-cipher", "ECDHE-ECDSA-AES128-GCM-SHA256"}, true},
         }},
    };
    for (CertificateProbe& probe : probes)
        probe.suites.insert(probe.suites.end(), kEveryCertificate.begin(), kEveryCertificate.end());
    return probes;
}

void PrintTo(const CertificateProbe& probe, std::ostream* out) {
    *out << probe.name;
}

class TlsSuites : public HostileClients, public testing::WithParamInterface<CertificateProbe> {};

// TLS 1.3, and TLS 1.2 with an ephemeral key exchange and an AEAD cipher only.
TEST_P(TlsSuites, OnlyForwardSecretAeadSuitesAreAccepted) {
    Start(Transport::Tls, {}, GetParam().certificate, GetParam().key);
    for (const SuiteProbe& suite : GetParam().suites) {
        std::string asked;
        for (const std::string& option : suite.options)
            asked += option + " ";
        SCOPED_TRACE(asked);
        const TlsHandshake handshake = TryTlsHandshake(m_web->port(), suite.options);
        EXPECT_EQ(handshake.made, suite.made) << handshake.said;
        // A refusal of the client's own would prove nothing of the server.
        for (const char* own :
             {"no ciphers available", "no protocols available", "no cipher match", "did not end"})
            EXPECT_EQ(handshake.said.find(own), std::string::npos) << handshake.said;
        if (!handshake.made || !suite.made)
            continue;
        EXPECT_TRUE(handshake.protocol == "TLSv1.3" || handshake.cipher.starts_with("ECDHE-"))
            << handshake.protocol << " " << handshake.cipher;
        EXPECT_TRUE(handshake.protocol == "TLSv1.3" ||
                    handshake.cipher.find("GCM") != std::string::npos ||
                    handshake.cipher.find("CHACHA20") != std::string::npos)
            << handshake.cipher;
        if (suite.options[0] == "-tls1_3")
            EXPECT_EQ(handshake.protocol, "TLSv1.3");
        else
            EXPECT_EQ(handshake.protocol, "TLSv1.2");
    }
}

INSTANTIATE_TEST_SUITE_P(Hostile, TlsSuites, testing::ValuesIn(CertificateProbes()),
                         testing::PrintToStringParamName());

// --- A request to change protocols ----------------------------------------------------------

// A request to upgrade to a WebSocket is answered once, as a request for the page; nothing of
// the connection changes to another protocol.
TEST_F(HostileClients, AnUpgradeRequestGetsOneReply) {
    Start(Transport::Plain, ShortTimeouts());
    RawConnection upgrade = RawConnection::Tcp(m_web->port());
    upgrade.Send("GET /login HTTP/1.1\r\n" + Host() +
                 "Connection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Version: 13\r\n"
                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n");
    upgrade.ReadUntilClosed(kShortTimeoutS * 1000 + 5000);
    const std::vector<HttpAnswer> answers = AnswersIn(upgrade.received());
    ASSERT_EQ(answers.size(), 1u) << upgrade.received().substr(0, 2000);
    EXPECT_EQ(answers[0].status, 200);
    EXPECT_EQ(upgrade.received().size(),
              upgrade.received().find("\r\n\r\n") + 4 + answers[0].body.size())
        << "nothing after the one reply";
}

} // namespace
