// What a page of kesto-web costs over TLS with logins under 50 clients at once, alone and while
// more clients flood the login form with fresh user names. The help text below says it all.

#include "bench/BenchFigures.h"
#include "bench/FleetHistory.h"
#include "bench/LoginFlood.h"
#include "engine/Format.h"
#include "support/TempDir.h"
#include "web/HttpClient.h"
#include "web/UsersFile.h"
#include "web/WebProcess.h"

#include <QCoreApplication>
#include <array>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kHelp =
    R"(usage: web_tls_clients [--seconds N] [--flood-clients N] [--flood-addresses N]
                       [--new-connections] [--change-every N] [--assets N] [--tests N]

What a page of kesto-web costs over TLS with logins, alone and while the login is flooded.
It stores a fleet's history in a SQLite file of its own (1,000 assets of 10 tests by default;
20 to 35 s), starts kesto-web on it on 127.0.0.1 with the tests' certificate and a users file,
and logs in once. Then 50 clients ask, one request after another, /, /asset/ID, /test/N,
/api/assets and /api/assets/ID/tests with the session's cookie, each on a TLS connection it
keeps open as a browser does. A request is timed from sending it to the last byte of its
answer; an error is any answer but 200, or none. Three phases of --seconds each:

  alone          the 50 clients only
  login flood    beside them, 8 clients post /login from 127.0.0.1 on connections they keep,
                 each attempt with a user name never sent before, as a password guesser does
  spread flood   the same, each attempt on a new connection from the next of the addresses
                 127.0.0.2 onwards, as guessers on many machines

Options:
  --seconds N          how long each phase lasts (default 15)
  --flood-clients N    the clients that flood the login (default 8)
  --flood-addresses N  the source addresses of the spread flood, at most 253 (default 200)
  --new-connections    the 50 clients connect anew for every request, a TLS handshake each
  --change-every N     a writer beside the clients changes the history every N seconds (a
                       baseline marked), so that kesto-web makes the pages it keeps anew
                       (default: the history does not change)
  --assets N           the fleet's assets (default 1,000)
  --tests N            each asset's tests (default 10)
  --help               this text; nothing is run

It prints a table of the figures, then one line of name=value pairs, the same names in the same
order every run; among them:

  web_page_p50_ms, web_page_p99_ms   a request's median and 99th percentile, alone
  web_page_p99_ms_login_flood        the 99th percentile during the flood from one address
  web_page_p99_ms_login_flood_spread the same during the spread flood (and _p50_ likewise)
  web_login_flood_attempts_per_s     login attempts answered a second during the flood
  web_login_flood_checked_per_s      of them, the password checked (401)
  web_login_flood_refused_per_s      of them, refused at once without a check (429, 503)
  web_login_flood_spread_...         the same for the spread flood
  server_cpu_percent...              kesto-web's CPU in each phase, 100 for one core busy

Goal: a 99th percentile of at most 200 ms in every phase, and no errors.
Exit status: 0 the benchmark ran (whether the goal was met or not) or --help; 1 the history,
the users file or kesto-web could not be made or started; 2 a usage error.
)";

constexpr int kClients = 50;
constexpr double kP99GoalMs = 200;
// However long the server queues a request, the load ends within this much after its time.
constexpr int kRequestLimitMs = 60000;
const char kUser[] = "bench";
const char kPassword[] = "fleet of a thousand";

struct Options {
    long seconds, floodClients, floodAddresses, changeEvery;
    bool newConnections;
};

std::optional<Options> ReadOptions(int argc, char** argv) {
    const auto seconds = bench::CountOption(argc, argv, "--seconds", 15, 3600);
    const auto floodClients = bench::CountOption(argc, argv, "--flood-clients", 8, 100);
    const auto floodAddresses = bench::CountOption(argc, argv, "--flood-addresses", 200, 253);
    const auto changeEvery = bench::CountOption(argc, argv, "--change-every", 0, 3600);
    if (!seconds || !floodClients || !floodAddresses || !changeEvery)
        return std::nullopt;
    return Options{*seconds, *floodClients, *floodAddresses, *changeEvery,
                   bench::FlagOption(argc, argv, "--new-connections")};
}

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

struct ClientFigures {
    std::vector<double> ms;
    long errors = 0; // any answer but 200, or none
    long connections = 0;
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

// What the benchmark runs against, the same in every phase.
struct Load {
    const Options& options;
    const WebProcess& web;
    std::string cookie;
    std::string file;
    const bench::FleetHistory& history;
};

enum class Flood { None, OneAddress, Spread };

// A count over a phase, a second.
double PerSecond(double count, const Options& options) {
    return count / static_cast<double>(options.seconds);
}

struct PhaseFigures {
    std::vector<double> ms;
    long errors = 0;
    long connections = 0;
    long changes = 0;
    double serverCpuPercent = 0;
    bench::ThreadCpu busiestThread; // of the server, over the phase
    long rssEndKib = 0;
    bench::FloodFigures flood;
};

// The 50 clients for the phase's seconds, with the writer and the flood beside them.
PhaseFigures RunPhase(const Load& load, Flood flood) {
    const Options& options = load.options;
    const Routes routes(load.history);
    std::vector<ClientFigures> figures(kClients);
    std::vector<std::thread> clients;
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(options.seconds);
    const double cpuStartSeconds = bench::ProcessCpuSecondsOf(load.web.pid());
    const std::map<int, bench::ThreadCpu> threadsAtStart = bench::ThreadCpuOf(load.web.pid());
    for (int client = 0; client < kClients; ++client)
        clients.emplace_back(RunClient, client, load.web.port(), std::cref(load.cookie),
                             std::cref(routes), end, options.newConnections,
                             std::ref(figures[client]));
    PhaseFigures phase;
    std::thread writer;
    if (options.changeEvery > 0)
        writer =
            std::thread(RunWriter, std::cref(load.file), std::cref(load.history),
                        std::chrono::seconds(options.changeEvery), end, std::ref(phase.changes));
    std::optional<bench::LoginFlood> flooding;
    if (flood != Flood::None)
        flooding.emplace(load.web.port(), static_cast<int>(options.floodClients),
                         flood == Flood::Spread ? static_cast<int>(options.floodAddresses) : 0,
                         end);
    std::this_thread::sleep_until(end);
    phase.rssEndKib = bench::StatusKib(load.web.pid(), "VmRSS:");
    phase.serverCpuPercent = 100 * (bench::ProcessCpuSecondsOf(load.web.pid()) - cpuStartSeconds) /
                             static_cast<double>(options.seconds);
    phase.busiestThread = bench::BusiestThread(threadsAtStart, bench::ThreadCpuOf(load.web.pid()));
    for (std::thread& client : clients)
        client.join();
    if (writer.joinable())
        writer.join();
    if (flooding)
        phase.flood = flooding->Figures();
    for (const ClientFigures& client : figures) {
        phase.ms.insert(phase.ms.end(), client.ms.begin(), client.ms.end());
        phase.errors += client.errors;
        phase.connections += client.connections;
    }
    return phase;
}

// "a / b / c": one figure of each phase, in the table.
template <typename Text>
std::string EachPhase(const std::array<PhaseFigures, 3>& phases, Text text) {
    std::string texts;
    for (const PhaseFigures& phase : phases)
        texts += (texts.empty() ? "" : " / ") + text(phase);
    return texts;
}

void PrintFigures(const Options& options, const bench::FleetShape& shape, long rssStartKib,
                  long peakKib, const std::array<PhaseFigures, 3>& phases) {
    bench::Report report("web_tls_clients");
    report.Row("history (SQLite)", bench::FleetText(shape));
    report.Row("load",
               Format("%d clients over TLS for %ld s a phase, %s", kClients, options.seconds,
                      options.newConnections ? "a connection per request"
                                             : "a connection kept open per client"));
    report.Row("phases", Format("alone / %ld clients flooding the login from 127.0.0.1 / the "
                                "same from %ld addresses",
                                options.floodClients, options.floodAddresses));
    const auto count = [&](long PhaseFigures::*figure) {
        return EachPhase(phases, [&](const PhaseFigures& p) { return bench::Grouped(p.*figure); });
    };
    report.Row("changes of the history", options.changeEvery > 0
                                             ? count(&PhaseFigures::changes) +
                                                   Format(", one every %ld s", options.changeEvery)
                                             : std::string("none"));
    report.Row("requests a second", EachPhase(phases, [&](const PhaseFigures& p) {
                   return Format("%.0f", PerSecond(static_cast<double>(p.ms.size()), options));
               }));
    report.Row("errors (not 200, or no answer)", count(&PhaseFigures::errors), "none");
    const auto quantile = [&](double fraction) {
        return EachPhase(phases, [&](const PhaseFigures& p) {
            return Format("%.1f ms", bench::Quantile(p.ms, fraction));
        });
    };
    report.Row("request to its last byte, median", quantile(0.50));
    report.Row("request to its last byte, 99th percentile", quantile(0.99),
               Format("at most %.0f ms in each", kP99GoalMs));
    report.Row("login attempts a second: answered, checked (401), refused at once (429, 503)",
               EachPhase(phases, [&](const PhaseFigures& p) {
                   const bench::FloodFigures& f = p.flood;
                   return f.attempts == 0
                              ? std::string("-")
                              : Format("%.0f, %.1f, %.0f",
                                       PerSecond(static_cast<double>(f.attempts), options),
                                       PerSecond(static_cast<double>(f.checked), options),
                                       PerSecond(static_cast<double>(f.refused), options));
               }));
    report.Row(
        "login attempts answered otherwise, or not at all",
        EachPhase(phases, [](const PhaseFigures& p) { return Format("%ld", p.flood.otherwise); }));
    report.Row("server's CPU (100 % is one core)", EachPhase(phases, [](const PhaseFigures& p) {
                   return Format("%.0f %%", p.serverCpuPercent);
               }));
    report.Row("server's busiest thread", EachPhase(phases, [&](const PhaseFigures& p) {
                   return Format("%s %.0f %%", p.busiestThread.name.c_str(),
                                 PerSecond(100 * p.busiestThread.seconds, options));
               }));
    report.Row(
        "server's resident memory",
        Format("start %s; after each phase ", bench::Grouped(rssStartKib).c_str()) +
            EachPhase(phases, [](const PhaseFigures& p) { return bench::Grouped(p.rssEndKib); }) +
            Format("; peak %s KiB", bench::Grouped(peakKib).c_str()));

    report.Value("tls_clients", kClients, 0);
    report.Value("tls_seconds", static_cast<double>(options.seconds), 0);
    report.Value("flood_clients", static_cast<double>(options.floodClients), 0);
    report.Value("flood_addresses", static_cast<double>(options.floodAddresses), 0);
    const std::array<const char*, 3> suffixes = {"", "_login_flood", "_login_flood_spread"};
    for (std::size_t n = 0; n < phases.size(); ++n) {
        const PhaseFigures& phase = phases[n];
        const std::string suffix = suffixes[n];
        report.Value("web_page_requests" + suffix, static_cast<double>(phase.ms.size()), 0);
        report.Value("web_page_errors" + suffix, static_cast<double>(phase.errors), 0);
        report.Value("web_page_p50_ms" + suffix, bench::Quantile(phase.ms, 0.50), 1);
        report.Value("web_page_p99_ms" + suffix, bench::Quantile(phase.ms, 0.99), 1);
        if (n > 0) {
            const std::string flood = n == 1 ? "web_login_flood" : "web_login_flood_spread";
            const bench::FloodFigures& f = phase.flood;
            report.Value(flood + "_attempts_per_s",
                         PerSecond(static_cast<double>(f.attempts), options), 1);
            report.Value(flood + "_checked_per_s",
                         PerSecond(static_cast<double>(f.checked), options), 1);
            report.Value(flood + "_refused_per_s",
                         PerSecond(static_cast<double>(f.refused), options), 1);
            report.Value(flood + "_otherwise", static_cast<double>(f.otherwise), 0);
        }
        report.Value("server_cpu_percent" + suffix, phase.serverCpuPercent, 0);
        report.Value("server_busiest_thread_percent" + suffix,
                     PerSecond(100 * phase.busiestThread.seconds, options), 0);
        report.Value("tls_history_changes" + suffix, static_cast<double>(phase.changes), 0);
    }
    report.Value("web_page_p99_goal_ms", kP99GoalMs, 0);
    report.Value("rss_start_kib", static_cast<double>(rssStartKib), 0);
    report.Value("rss_end_kib", static_cast<double>(phases.back().rssEndKib), 0);
    report.Value("rss_peak_kib", static_cast<double>(peakKib), 0);
    report.Print();
}

} // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> exit = bench::HelpOrUsageError(argc, argv, kHelp,
                                                                {{"--seconds", true},
                                                                 {"--flood-clients", true},
                                                                 {"--flood-addresses", true},
                                                                 {"--new-connections", false},
                                                                 {"--change-every", true},
                                                                 {"--assets", true},
                                                                 {"--tests", true}}))
        return *exit;
    const std::optional<Options> options = ReadOptions(argc, argv);
    const std::optional<bench::FleetShape> shape = bench::FleetShapeOf(argc, argv);
    if (!options || !shape)
        return bench::UsageError(kHelp);
    QCoreApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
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
    const Load load{*options, web, LogIn(web.port()), file, *history};
    if (load.cookie.empty()) {
        std::fprintf(stderr, "the login gave no session\n");
        return 1;
    }
    const long rssStartKib = bench::StatusKib(web.pid(), "VmRSS:");
    const std::array<PhaseFigures, 3> phases = {RunPhase(load, Flood::None),
                                                RunPhase(load, Flood::OneAddress),
                                                RunPhase(load, Flood::Spread)};
    PrintFigures(*options, *shape, rssStartKib, bench::StatusKib(web.pid(), "VmHWM:"), phases);
    return 0;
}
