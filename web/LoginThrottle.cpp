/*
 * Keeps two tables of failed logins, by address and by address with user name, and makes an
 * attempt wait for the longer of their two waits. WaitFor only reads; Failed counts in both tables
 * and sets when the next attempt may come, and Succeeded removes both entries. The public methods
 * take the one mutex and the tables take none, so a Table must be used only under that lock.
 */
#include "web/LoginThrottle.h"

#include "web/UsersFile.h"

#include <algorithm>

namespace {

// A name that no user can have (too long, or of other characters) is counted as the empty one:
// it can never log in, and the guesser's long names take no room.
std::string PairKey(const std::string& address, const std::string& user) {
    return address + ' ' + (IsUserName(user) ? user : std::string());
}

} // namespace

std::chrono::seconds LoginThrottle::Table::WaitOf(const std::string& key,
                                                  Clock::time_point now) const {
    const auto found = m_failures.find(key);
    if (found == m_failures.end() || found->second.next <= now)
        return std::chrono::seconds(0);
    // Rounded up: with 0.3 s left this gives 1 s, where rounding down would give zero, which means
    // the attempt may be checked now.
    return std::chrono::ceil<std::chrono::seconds>(found->second.next - now);
}

void LoginThrottle::Table::MakeRoom(Clock::time_point now) {
    const auto forgotten = [now](const auto& entry) {
        // Counted from the later of the last failure and the end of its wait, so an entry still
        // holding someone back is never swept out as forgotten.
        return now >= std::max(entry.second.last, entry.second.next) + kLongestWait;
    };
    std::erase_if(m_failures, forgotten);
    if (m_failures.size() < kMostKept)
        return;
    const auto quietest = std::min_element(
        m_failures.begin(), m_failures.end(), [](const auto& one, const auto& other) {
            return std::max(one.second.last, one.second.next) <
                   std::max(other.second.last, other.second.next);
        });
    m_failures.erase(quietest);
}

void LoginThrottle::Table::Count(const std::string& key, Clock::time_point now) {
    // Only a new key needs room; one already kept is counted in place, even in a full table.
    if (m_failures.size() >= kMostKept && !m_failures.contains(key))
        MakeRoom(now);
    Failures& failures = m_failures[key];
    // An old entry may still be here, since the sweep runs only when the table is full, so its
    // count starts afresh.
    if (now >= std::max(failures.last, failures.next) + kLongestWait)
        failures.count = 0;
    ++failures.count;
    failures.last = now;
    // With 3 free failures, the first two bring no wait, the third gives 0 here and 2 s, the
    // fourth 4 s. The eleventh gives 512 s, and from the twelfth on 1024 s or more is cut to 900
    // s.
    const int over = failures.count - m_freeFailures;
    if (over < 0)
        return;
    // 2 s, 4 s, 8 s ... doubling, the shift bounded long before it could overflow.
    const std::chrono::seconds wait =
        std::min(kFirstWait * (std::int64_t{1} << std::min(over, 20)), kLongestWait);
    failures.next = now + wait;
}

std::chrono::seconds LoginThrottle::WaitFor(const std::string& address, const std::string& user,
                                            Clock::time_point now) const {
    const std::lock_guard lock(m_mutex);
    return std::max(m_byAddress.WaitOf(address, now), m_byPair.WaitOf(PairKey(address, user), now));
}

void LoginThrottle::Failed(const std::string& address, const std::string& user,
                           Clock::time_point now) {
    const std::lock_guard lock(m_mutex);
    m_byAddress.Count(address, now);
    m_byPair.Count(PairKey(address, user), now);
}

void LoginThrottle::Succeeded(const std::string& address, const std::string& user) {
    const std::lock_guard lock(m_mutex);
    m_byAddress.Forget(address);
    m_byPair.Forget(PairKey(address, user));
}

std::size_t LoginThrottle::KeptAddresses() const {
    const std::lock_guard lock(m_mutex);
    return m_byAddress.Size();
}

std::size_t LoginThrottle::KeptPairs() const {
    const std::lock_guard lock(m_mutex);
    return m_byPair.Size();
}
