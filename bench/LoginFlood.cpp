#include "bench/LoginFlood.h"

#include "engine/Format.h"
#include "web/HttpClient.h"

#include <atomic>
#include <memory>

namespace bench {

namespace {

// However long the server keeps an attempt waiting, the flood ends within this much after its
// time.
constexpr int kAttemptLimitMs = 60000;

// The source address of a spread client's attempt: 127.0.0.2 onwards, never the pages' own
// 127.0.0.1.
std::string SpreadAddress(long attempt, int addresses) {
    return Format("127.0.0.%ld", 2 + attempt % addresses);
}

// Names are never sent twice in a process, whichever flood sends them.
std::atomic<long> g_names{0};

} // namespace

LoginFlood::LoginFlood(quint16 port, int clients, int addresses, Clock::time_point end)
    : m_port(port), m_addresses(addresses), m_end(end), m_figures(clients) {
    for (int client = 0; client < clients; ++client)
        m_clients.emplace_back(&LoginFlood::RunClient, this, client);
}

LoginFlood::~LoginFlood() {
    for (std::thread& client : m_clients)
        if (client.joinable())
            client.join();
}

FloodFigures LoginFlood::Figures() {
    FloodFigures sum;
    for (std::size_t client = 0; client < m_clients.size(); ++client) {
        if (m_clients[client].joinable())
            m_clients[client].join();
        const FloodFigures& figures = m_figures[client];
        sum.attempts += figures.attempts;
        sum.checked += figures.checked;
        sum.refused += figures.refused;
        sum.otherwise += figures.otherwise;
        sum.connections += figures.connections;
    }
    return sum;
}

void LoginFlood::RunClient(int client) {
    FloodFigures& figures = m_figures[static_cast<std::size_t>(client)];
    const long clients = static_cast<long>(m_figures.size());
    std::unique_ptr<HttpConnection> connection;
    // The clients take the addresses in turn between them, each attempt the next one.
    for (long attempt = client; Clock::now() < m_end; attempt += clients) {
        if (m_addresses > 0 || !connection || !connection->IsOpen()) {
            connection = std::make_unique<HttpConnection>(
                m_port, true, m_addresses > 0 ? SpreadAddress(attempt, m_addresses) : "");
            ++figures.connections;
        }
        const long name = g_names++;
        const HttpRequest login{"POST",
                                "/login",
                                {"Content-Type: application/x-www-form-urlencoded"},
                                Format("user=guess-%ld&password=guess-%ld&next=%%2F", name, name),
                                true};
        const int status = connection->Ask(login, m_addresses == 0, kAttemptLimitMs).status;
        ++figures.attempts;
        if (status == 401)
            ++figures.checked;
        else if (status == 429 || status == 503)
            ++figures.refused;
        else
            ++figures.otherwise;
    }
}

} // namespace bench
