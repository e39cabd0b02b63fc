#pragma once
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

// The time a connection has to bring its whole request (the TLS handshake, request line, headers
// and body), which the HTTP server does not bound: its idle timeout starts again with each
// byte, and a client sending one byte every few seconds would hold a connection for ever. A
// connection still without its request at its deadline is shut down (shutdown(2) on its
// socket: the server then reads the end of it and closes it, in its own thread). After a reply
// the next request on the connection has the idle timeout and this time again.
//
// The sockets are the server's: one is shut down only while the server has said it is open
// (Opened and Closed are called from the server's thread under the same lock the sweep holds),
// so that a number the system gave to another file since is never touched.
class RequestDeadlines {
public:
    using Clock = std::chrono::steady_clock;

    RequestDeadlines(std::chrono::seconds requestTime, std::chrono::seconds idleTime);
    ~RequestDeadlines();
    RequestDeadlines(const RequestDeadlines&) = delete;
    RequestDeadlines& operator=(const RequestDeadlines&) = delete;

    // `key` names the connection until it is closed.
    void Opened(const void* key, int socket);
    // Its request is all in: no deadline while it is answered.
    void RequestIn(const void* key);
    // Its reply went out: the next request has until the idle time and the request time.
    void ReplySent(const void* key);
    void Closed(const void* key);

    // Shuts down the sockets whose deadline is before `now`; what the sweep does every second.
    void ShutDownLate(Clock::time_point now);

private:
    struct Open {
        int socket;
        Clock::time_point deadline; // none (max) while a request is answered
    };
    void Sweep();

    const std::chrono::seconds m_requestTime;
    const std::chrono::seconds m_idleTime;
    std::mutex m_mutex;
    std::condition_variable m_stop;
    bool m_stopping = false;
    std::map<const void*, Open> m_open;
    std::thread m_sweeper;
};
