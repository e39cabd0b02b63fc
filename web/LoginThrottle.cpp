/*
 * Keeps two tables of failed logins, one by address and one by user name, and works out from them
 * how long an attempt must wait. The caller asks WaitFor before checking a password and then
 * reports the outcome with Failed or Succeeded. Failed counts in both tables, and the longer of
 * the two waits applies.
 */
#include "web/LoginThrottle.h"

#include <algorithm>

std::chrono::seconds LoginThrottle::WaitOf(const std::map<std::string, Failures>& table,
                                           const std::string& key, Clock::time_point now) const {
    const auto found = table.find(key);
    if (found == table.end() || found->second.next <= now)
        return std::chrono::seconds(0);
    // Rounded up: 0.4 s left gives 1, not 0, which would mean that the attempt may go ahead.
    return std::chrono::ceil<std::chrono::seconds>(found->second.next - now);
}

std::chrono::seconds LoginThrottle::WaitFor(const std::string& address, const std::string& user,
                                            Clock::time_point now) const {
    return std::max(WaitOf(m_byAddress, address, now), WaitOf(m_byUser, user, now));
}

void LoginThrottle::Count(std::map<std::string, Failures>& table, const std::string& key,
                          Clock::time_point now) {
    const auto forgotten = [now](const Failures& failures) {
        // Measured from the end of the wait if that is later than the failure, so a count outlives
        // its own wait by 15 minutes.
        return now >= std::max(failures.last, failures.next) + kLongestWait;
    };
    if (table.size() > kSweepAbove)
        std::erase_if(table, [&](const auto& entry) { return forgotten(entry.second); });
    Failures& failures = table[key];
    // An old entry may still be here, as the sweep runs only on a large table.
    if (forgotten(failures))
        failures.count = 0;
    ++failures.count;
    failures.last = now;
    const int over = failures.count - kFreeFailures;
    if (over <= 0)
        return;
    // 2 s, 4 s, 8 s ... doubling, the shift bounded long before it could overflow.
    const std::chrono::seconds wait =
        std::min(kFirstWait * (std::int64_t{1} << std::min(over - 1, 20)), kLongestWait);
    failures.next = now + wait;
}

void LoginThrottle::Failed(const std::string& address, const std::string& user,
                           Clock::time_point now) {
    Count(m_byAddress, address, now);
    Count(m_byUser, user, now);
}

void LoginThrottle::Succeeded(const std::string& address, const std::string& user) {
    m_byAddress.erase(address);
    m_byUser.erase(user);
}
