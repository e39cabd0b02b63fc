#include "web/CheckBudget.h"

#include <algorithm>

CheckBudget::CheckBudget(double perSecond, double mostAtOnce)
    : m_perSecond(perSecond), m_mostAtOnce(mostAtOnce), m_tokens(mostAtOnce) {}

bool CheckBudget::Take(Clock::time_point now) {
    const std::lock_guard lock(m_mutex);
    if (!m_started) {
        m_filled = now;
        m_started = true;
    } else if (now > m_filled) {
        // Threads read the clock before they queue here, so `now` may be a little behind the
        // last one: time never runs back for the bucket.
        const std::chrono::duration<double> passed = now - m_filled;
        m_tokens = std::min(m_mostAtOnce, m_tokens + passed.count() * m_perSecond);
        m_filled = now;
    }
    if (m_tokens < 1)
        return false;
    m_tokens -= 1;
    return true;
}
