#pragma once
#include <chrono>
#include <map>
#include <string>

// Slows the guessing of passwords: after a few failed logins from one address, or for one user
// name, each further attempt from it, or for it, must wait, twice as long after each failure, up
// to a quarter of an hour; a login that succeeds clears both counts. Attempts made while waiting
// are refused without checking the password, so that they cost the server nothing and teach the
// guesser nothing. Failures are forgotten after a quarter of an hour without any, once the wait
// they brought is over.
class LoginThrottle {
public:
    using Clock = std::chrono::steady_clock;

    // Failures allowed before the waits start: a mistyped password or two costs nothing.
    static constexpr int kFreeFailures = 3;
    static constexpr std::chrono::seconds kFirstWait{2};
    static constexpr std::chrono::seconds kLongestWait{15 * 60};

    // How long the attempt must still wait; zero when it may be checked now.
    std::chrono::seconds WaitFor(const std::string& address, const std::string& user,
                                 Clock::time_point now) const;
    void Failed(const std::string& address, const std::string& user, Clock::time_point now);
    void Succeeded(const std::string& address, const std::string& user);

private:
    struct Failures {
        int count = 0;
        Clock::time_point last; // the latest failure
        Clock::time_point next; // no attempt before this
    };
    std::chrono::seconds WaitOf(const std::map<std::string, Failures>& table,
                                const std::string& key, Clock::time_point now) const;
    void Count(std::map<std::string, Failures>& table, const std::string& key,
               Clock::time_point now);

    // Names and addresses are the guesser's to choose: the tables are swept of what is forgotten
    // once they hold this many.
    static constexpr std::size_t kSweepAbove = 10000;

    std::map<std::string, Failures> m_byAddress;
    std::map<std::string, Failures> m_byUser;
};
