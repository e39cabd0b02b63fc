// kesto-web over TLS with logins, under 50 clients at once: after one login, each client asks
// pages and API routes with the session's cookie, one after another on a connection it keeps
// open (keep-alive) as a browser does, for 30 s, over the history of the fleet page's benchmark.
// A request is timed from sending it (connecting first when the connection is new or was
// closed) to the last byte of its answer; the server's resident memory is read at the start of
// the load, half way and at the end.
//
//   web_tls_clients [--seconds N] [--new-connections] [--change-every N] [--assets N] [--tests N]
//
// --seconds is how long the load lasts (default 30); --new-connections makes every request
// connect anew, with a TLS handshake of its own; --change-every has a writer beside the clients
// change the history every N seconds (a baseline marked), as a team's engineers store tests,
// so that kesto-web makes the pages it keeps anew (by default the history does not change).

#include "bench/BenchFigures.h"
#include "bench/FleetHistory.h"
#include "engine/Format.h"
#include "support/TempDir.h"
#include "web/HttpClient.h"
#include "web/UsersFile.h"
#include "web/WebProcess.h"

#include <QCoreApplication>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <memory>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kClients = 50;
constexpr double kP99GoalMs = 200;
// However long the server queues a request, the load ends within this much after its time.
constexpr int kRequestLimitMs = 60000;
const char kUser[] = "bench";
const char kPassword[] = "fleet of a thousand";

struct ClientFigures {
    std::vector<double> ms;
    long errors = 0; // any answer but 200, or none
    long connections = 0;
};

// The routes asked in turn, over the assets and tests in turn: the fleet, an asset's page and
// a test's, and the API's list of assets and an asset's tests.
class Routes {
public:
    explicit Routes(const bench::FleetHistory& history) : m_history(history) {}

    std::string Target(long request) const {
        const std::size_t turn = static_cast<std::size_t>(request) / kRouteCount;
        const std::string& assetId = m_history.assetIds[turn % m_history.assetIds.size()];
        switch (request % kRouteCount) {
        case 0:
            return "/";
        case 1:
            return "/asset/" + assetId;
        case 2:
            return Format("/test/%lld", static_cast<long long>(
                                            m_history.testIds[turn % m_history.testIds.size()]));
        case 3:
            return "/api/assets";
        default:
            return "/api/assets/" + assetId + "/tests";
        }
    }

private:
    static constexpr long kRouteCount = 5;
    const bench::FleetHistory& m_history;
};

// One client: requests until `end`, each begun before it, on a connection kept open unless
// `newConnections`.
void RunClient(int client, quint16 port, const std::string& cookie, const Routes& routes,
               Clock::time_point end, bool newConnections, ClientFigures& figures) {
    std::unique_ptr<HttpConnection> connection;
    // Clients start at different routes and assets, as people look at different things.
    for (long request = client * 7L; Clock::now() < end; ++request) {
        const auto start = Clock::now();
        if (!connection || !connection->IsOpen()) {
            connection = std::make_unique<HttpConnection>(port, true);
            ++figures.connections;
        }
        const HttpRequest asked{"GET", routes.Target(request), {"Cookie: " + cookie}, {}, true};
        const HttpAnswer answer = connection->Ask(asked, !newConnections, kRequestLimitMs);
        figures.ms.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (answer.status != 200)
            ++figures.errors;
        if (newConnections)
            connection.reset();
    }
}

// Every `every` until `end`, changes the history, counting the changes made.
void RunWriter(const std::string& file, const bench::FleetHistory& history,
               std::chrono::seconds every, Clock::time_point end, long& changes) {
    bench::FleetChanger changer(history);
    if (!changer.Open(file))
        return;
    for (Clock::time_point next = Clock::now() + every; next < end; next += every) {
        std::this_thread::sleep_until(next);
        changer.Change();
    }
    changes = changer.changes();
}

// The session's "kesto_session=TOKEN" after logging in; empty when the login failed.
std::string LogIn(quint16 port) {
    const HttpRequest login{"POST",
                            "/login",
                            {"Content-Type: application/x-www-form-urlencoded"},
                            "user=" + Encoded(kUser) + "&password=" + Encoded(kPassword) +
                                "&next=%2F",
                            true};
    const HttpAnswer answer = Ask(port, login);
    const std::string set = answer.Header("set-cookie");
    return answer.status == 303 ? set.substr(0, set.find(';')) : std::string();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const std::optional<bench::FleetShape> shape = bench::FleetShapeOf(argc, argv);
    const auto seconds = bench::CountOption(argc, argv, "--seconds", 30, 3600);
    const auto changeEvery = bench::CountOption(argc, argv, "--change-every", 0, 3600);
    if (!shape || !seconds || !changeEvery) {
        std::fprintf(stderr, "usage: web_tls_clients [--seconds N] [--new-connections] "
                             "[--change-every N] [--assets N] [--tests N]\n");
        return 2;
    }
    const bool newConnections = bench::FlagOption(argc, argv, "--new-connections");
    TempDir folder;
    const std::string file = (folder.path() / "history.sqlite").string();
    const std::optional<bench::FleetHistory> history = bench::StoreFleetHistory(file, *shape);
    if (!history)
        return 1;
    const std::string users = (folder.path() / "users").string();
    if (const std::string error = WriteUsersFile(users, {{kUser, HashPassword(kPassword)}});
        !error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const WebProcess web(file, folder.path().string(),
                         {"--tls-cert", KESTO_WEB_FIXTURES "/test-cert.pem", "--tls-key",
                          KESTO_WEB_FIXTURES "/test-key.pem", "--users", users});
    if (web.port() == 0) {
        std::fprintf(stderr, "kesto-web did not start: %s\n", web.started().c_str());
        return 1;
    }
    const std::string cookie = LogIn(web.port());
    if (cookie.empty()) {
        std::fprintf(stderr, "the login gave no session\n");
        return 1;
    }

    const Routes routes(*history);
    std::vector<ClientFigures> figures(kClients);
    std::vector<std::thread> clients;
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(*seconds);
    const long rssStartKib = bench::StatusKib(web.pid(), "VmRSS:");
    const double cpuStartSeconds = bench::ProcessCpuSecondsOf(web.pid());
    for (int client = 0; client < kClients; ++client)
        clients.emplace_back(RunClient, client, web.port(), std::cref(cookie), std::cref(routes),
                             end, newConnections, std::ref(figures[client]));
    long changes = 0;
    std::thread writer;
    if (*changeEvery > 0)
        writer = std::thread(RunWriter, std::cref(file), std::cref(*history),
                             std::chrono::seconds(*changeEvery), end, std::ref(changes));
    std::this_thread::sleep_until(start + (end - start) / 2);
    const long rssMidKib = bench::StatusKib(web.pid(), "VmRSS:");
    std::this_thread::sleep_until(end);
    const long rssEndKib = bench::StatusKib(web.pid(), "VmRSS:");
    // The server answers one request at a time on one thread: near 100 %, it is what limits.
    const double serverCpuPercent = 100 *
                                    (bench::ProcessCpuSecondsOf(web.pid()) - cpuStartSeconds) /
                                    static_cast<double>(*seconds);
    for (std::thread& client : clients)
        client.join();
    if (writer.joinable())
        writer.join();

    std::vector<double> ms;
    long errors = 0;
    long connections = 0;
    for (const ClientFigures& client : figures) {
        ms.insert(ms.end(), client.ms.begin(), client.ms.end());
        errors += client.errors;
        connections += client.connections;
    }
    const double p50 = bench::Quantile(ms, 0.50);
    const double p99 = bench::Quantile(ms, 0.99);
    const double perSecond = static_cast<double>(ms.size()) / static_cast<double>(*seconds);

    bench::Report report("web_tls_clients");
    report.Row("history (SQLite)", bench::FleetText(*shape));
    report.Row("load", Format("%d clients over TLS for %ld s, %s", kClients, *seconds,
                              newConnections ? "a connection per request"
                                             : "a connection kept open per client"));
    report.Row("changes of the history", *changeEvery > 0
                                             ? Format("%ld, one every %ld s", changes, *changeEvery)
                                             : std::string("none"));
    report.Row("requests", Format("%s (%.0f a second)",
                                  bench::Grouped(static_cast<long>(ms.size())).c_str(), perSecond));
    report.Row("errors (not 200, or no answer)", bench::Grouped(errors), "none");
    report.Row("TLS connections made", bench::Grouped(connections));
    report.Row("request to its last byte, median", Format("%.1f ms", p50));
    report.Row("request to its last byte, 99th percentile", Format("%.1f ms", p99),
               Format("at most %.0f ms", kP99GoalMs));
    report.Row("server's CPU (one thread answers)", Format("%.0f %%", serverCpuPercent));
    report.Row("server's resident memory: start, half way, end",
               Format("%ld, %ld, %ld KiB", rssStartKib, rssMidKib, rssEndKib));
    report.Value("tls_clients", kClients, 0);
    report.Value("tls_seconds", static_cast<double>(*seconds), 0);
    report.Value("tls_history_changes", static_cast<double>(changes), 0);
    report.Value("tls_requests", static_cast<double>(ms.size()), 0);
    report.Value("tls_errors", static_cast<double>(errors), 0);
    report.Value("tls_connections", static_cast<double>(connections), 0);
    report.Value("tls_p50_ms", p50, 1);
    report.Value("tls_p99_ms", p99, 1);
    report.Value("tls_p99_goal_ms", kP99GoalMs, 0);
    report.Value("tls_server_cpu_percent", serverCpuPercent, 0);
    report.Value("rss_start_kib", static_cast<double>(rssStartKib), 0);
    report.Value("rss_mid_kib", static_cast<double>(rssMidKib), 0);
    report.Value("rss_end_kib", static_cast<double>(rssEndKib), 0);
    report.Print();
    return 0;
}
