#pragma once
#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>

// Slows the guessing of passwords. Failed logins are counted for the address they came from and
// for the (address, user name) pair, never for the name alone: a guesser elsewhere cannot keep a
// user out, and a right password from an address that is not failing logs in at once. After
// the free failures of one or the other, each further attempt from it must wait, twice as long
// after each failure, up to a quarter of an hour; attempts made while waiting are refused
// without checking the password, so that they cost the server nothing and teach the guesser
// nothing. A login that succeeds clears the pair's and the address's counts. Failures are
// forgotten after a quarter of an hour without any, once the wait they brought is over. Safe to
// use from several threads at once.
class LoginThrottle {
public:
    using Clock = std::chrono::steady_clock;

    // Failures of one name from one address before the waits start: a mistyped password or two
    // costs nothing.
    static constexpr int kPairFreeFailures = 3;
    // Failures from one address, whatever the names: more, because the people behind one proxy
    // share its address.
    static constexpr int kAddressFreeFailures = 10;
    static constexpr std::chrono::seconds kFirstWait{2};
    static constexpr std::chrono::seconds kLongestWait{15 * 60};
    // Names and addresses are the guesser's to choose, so each table is bounded: past this many,
    // the forgotten are swept out and then the longest quiet dropped. Each failure costs a
    // password check, and the checks' budget (CheckBudget) is far below this many in the half
    // hour a failure is kept at most.
    static constexpr std::size_t kMostKept = 1 << 15;

    // How long the attempt must still wait; zero when it may be checked now.
    std::chrono::seconds WaitFor(const std::string& address, const std::string& user,
                                 Clock::time_point now) const;
    void Failed(const std::string& address, const std::string& user, Clock::time_point now);
    void Succeeded(const std::string& address, const std::string& user);
    // How many addresses and pairs are kept: bounded by kMostKept each.
    std::size_t KeptAddresses() const;
    std::size_t KeptPairs() const;

private:
    struct Failures {
        int count = 0;
        Clock::time_point last; // the latest failure
        Clock::time_point next; // no attempt before this
    };
    // The failures of one kind of key (an address, or a pair), with its free failures.
    class Table {
    public:
        explicit Table(int freeFailures) : m_freeFailures(freeFailures) {}
        std::chrono::seconds WaitOf(const std::string& key, Clock::time_point now) const;
        void Count(const std::string& key, Clock::time_point now);
        void Forget(const std::string& key) { m_failures.erase(key); }
        std::size_t Size() const { return m_failures.size(); }

    private:
        void MakeRoom(Clock::time_point now);
        const int m_freeFailures;
        std::map<std::string, Failures> m_failures;
    };

    mutable std::mutex m_mutex;
    Table m_byAddress{kAddressFreeFailures};
    Table m_byPair{kPairFreeFailures};
};
