/*
 * Keeps a table of open connections with a deadline each, and a thread that wakes every half
 * second to shut down the sockets past theirs. Opening a connection sets its deadline, a whole
 * request lifts it and a reply sets a new one. One mutex guards the table and the stop flag.
 */
#include "web/RequestDeadlines.h"

#include <sys/socket.h>

namespace {

constexpr auto kSweepEvery = std::chrono::milliseconds(500);

} // namespace

// The thread starts in this list and uses the other members at once, so m_sweeper has to stay the
// last one declared.
RequestDeadlines::RequestDeadlines(std::chrono::seconds requestTime, std::chrono::seconds idleTime)
    : m_requestTime(requestTime), m_idleTime(idleTime), m_sweeper([this] { Sweep(); }) {}

RequestDeadlines::~RequestDeadlines() {
    {
        // Set under the lock, so that the sweep cannot miss the notification between testing the
        // flag and going to sleep.
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_stop.notify_all();
    m_sweeper.join();
}

void RequestDeadlines::Opened(const void* key, int socket) {
    const std::lock_guard lock(m_mutex);
    m_open.insert_or_assign(key, Open{socket, Clock::now() + m_requestTime});
}

void RequestDeadlines::RequestIn(const void* key) {
    const std::lock_guard lock(m_mutex);
    if (const auto found = m_open.find(key); found != m_open.end())
        found->second.deadline = Clock::time_point::max();
}

void RequestDeadlines::ReplySent(const void* key) {
    const std::lock_guard lock(m_mutex);
    // With 30 s idle and 20 s for a request, the next one has 50 s from now. A key no longer in
    // the table is passed over.
    if (const auto found = m_open.find(key); found != m_open.end())
        found->second.deadline = Clock::now() + m_idleTime + m_requestTime;
}

void RequestDeadlines::Closed(const void* key) {
    const std::lock_guard lock(m_mutex);
    m_open.erase(key);
}

void RequestDeadlines::ShutDownLate(Clock::time_point now) {
    const std::lock_guard lock(m_mutex);
    for (auto& [key, open] : m_open) {
        if (open.deadline > now)
            continue;
        shutdown(open.socket, SHUT_RDWR);
        // Once is enough: the server closes it when it next reads it.
        open.deadline = Clock::time_point::max();
    }
}

void RequestDeadlines::Sweep() {
    std::unique_lock lock(m_mutex);
    while (!m_stop.wait_for(lock, kSweepEvery, [this] { return m_stopping; })) {
        // ShutDownLate takes the same mutex, which is not recursive: calling it with the lock held
        // would deadlock.
        lock.unlock();
        ShutDownLate(Clock::now());
        lock.lock();
    }
}
