#pragma once
#include "history/HistoryStore.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// A lane of worker threads that make replies, so that the thread that accepts and reads
// requests never does slow work. Each thread opens its own read-only history when it starts
// (a Qt SQL connection belongs to the thread that opened it), and the lane is there once all
// have; a lane that never reads the history (logins) opens none. A lane takes only so many jobs at
// once: beyond them the caller answers "busy" at once rather than let requests wait without end.
class WorkLane {
public:
    using Job = std::function<void(HistoryStore&)>;

    // `threads` threads, and up to `mostWaiting` jobs waiting beyond those being run; each
    // thread calls `opened` with its history once it opened it.
    WorkLane(unsigned threads, unsigned mostWaiting, std::optional<std::string> history,
             const Job& opened = {});
    ~WorkLane();
    WorkLane(const WorkLane&) = delete;
    WorkLane& operator=(const WorkLane&) = delete;

    // Whether Take would take one more job. Only one thread hands jobs to a lane (the server's),
    // so that room seen here is still there when it takes the job.
    bool HasRoom();
    // Runs `job`, then `finished` once the job no longer counts against the lane: the client
    // told there that its reply is made may ask again at once, and find the room it left.
    void Take(Job job, std::function<void()> finished = {});

private:
    struct Taken {
        Job job;
        std::function<void()> finished;
    };
    void Work(HistoryStore& store);

    const std::size_t m_most;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Taken> m_jobs;
    std::size_t m_running = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};
