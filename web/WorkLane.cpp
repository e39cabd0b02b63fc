/*
 * Runs jobs first in, first out on threads that share a queue, a running count and a stop flag
 * under one mutex. Take queues without checking the limit, so HasRoom must be asked first.
 */
#include "web/WorkLane.h"

#include <latch>

WorkLane::WorkLane(unsigned threads, unsigned mostWaiting, std::optional<std::string> history,
                   const Job& opened)
    : m_most(std::size_t{threads} + mostWaiting) {
    std::latch ready(threads);
    for (unsigned n = 0; n < threads; ++n)
        m_threads.emplace_back([this, &history, &opened, &ready] {
            HistoryStore store;
            // A history that cannot be opened here fails each read, and the page says why.
            if (history && store.OpenReadOnly(*history) && opened)
                opened(store);
            ready.count_down();
            Work(store);
        });
    // The threads use history, opened and ready by reference, so the constructor must outlast that
    // use.
    ready.wait();
}

WorkLane::~WorkLane() {
    {
        const std::lock_guard lock(m_mutex);
        // Set under the lock, or a worker about to sleep could miss the wake and the join would
        // hang.
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

bool WorkLane::HasRoom() {
    const std::lock_guard lock(m_mutex);
    // With 2 threads and 3 waiting the limit is 5: 2 running and 2 queued leave room for one.
    return m_jobs.size() + m_running < m_most;
}

void WorkLane::Take(Job job, std::function<void()> finished) {
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back({std::move(job), std::move(finished)});
    }
    m_wake.notify_one();
}

void WorkLane::Work(HistoryStore& store) {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        // The jobs taken are run before the lane stops: each has a client waiting for it.
        if (m_jobs.empty())
            return;
        Taken taken = std::move(m_jobs.front());
        m_jobs.pop_front();
        ++m_running;
        lock.unlock();
        taken.job(store);
        lock.lock();
        --m_running;
        if (taken.finished) {
            // A callback that calls HasRoom would deadlock if the lock were still held.
            lock.unlock();
            taken.finished();
            lock.lock();
        }
    }
}
