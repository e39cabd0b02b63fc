#pragma once
#include <QtGlobal>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace bench {

// What a flood of logins got from the server, summed over its clients.
struct FloodFigures {
    long attempts = 0;
    long checked = 0;     // 401: the password was checked (Argon2), and was wrong
    long refused = 0;     // 429 or 503: refused at once, without a check
    long otherwise = 0;   // any other answer, or none
    long connections = 0; // TLS connections made
};

// Clients that guess at the login form (POST /login over TLS) until a time, each attempt with
// a user name never sent before, as a guesser does to escape the slowing of a name. From one
// address (no `addresses`), each client keeps its connection open as long as the server lets
// it; spread over `addresses` (127.0.0.2 onwards), each attempt connects anew from the next
// address in turn, as guessers on many machines would.
class LoginFlood {
public:
    using Clock = std::chrono::steady_clock;

    LoginFlood(quint16 port, int clients, int addresses, Clock::time_point end);
    ~LoginFlood();
    LoginFlood(const LoginFlood&) = delete;
    LoginFlood& operator=(const LoginFlood&) = delete;

    // Once every client has ended (the end passed, and the last attempt answered).
    FloodFigures Figures();

private:
    void RunClient(int client);

    quint16 m_port;
    int m_addresses;
    Clock::time_point m_end;
    std::vector<FloodFigures> m_figures; // one per client, each written by its own thread only
    std::vector<std::thread> m_clients;
};

} // namespace bench
