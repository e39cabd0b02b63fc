#pragma once
#include <chrono>
#include <mutex>

// How many password checks (Argon2id, some 70 ms of a core and 64 MiB each) the whole server
// makes per second: a token bucket, shared by every thread that answers logins. A login beyond
// it is answered at once without a check, so that a flood of guesses with fresh names and
// addresses slows the logins, never the pages.
class CheckBudget {
public:
    using Clock = std::chrono::steady_clock;

    // Eight checks a second take about half of one core: a server of two cores keeps more than
    // one for its pages, while a team's logins (a few a minute) never meet the limit.
    static constexpr double kChecksPerSecond = 8;
    // As many at once as one second brings, for a burst of people arriving together.
    static constexpr double kMostAtOnce = kChecksPerSecond;

    explicit CheckBudget(double perSecond = kChecksPerSecond, double mostAtOnce = kMostAtOnce);

    // Whether a check may be made now; if so it is counted.
    bool Take(Clock::time_point now);

private:
    const double m_perSecond;
    const double m_mostAtOnce;
    std::mutex m_mutex;
    double m_tokens;
    Clock::time_point m_filled{}; // the moment m_tokens was last brought up to date
    bool m_started = false;
};
