#pragma once
#include "web/HttpReply.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

// Replies kept while the history does not change. The pages and lists over the whole fleet take
// tens of milliseconds to make, everyone asks for them, and they change only with the history
// and with the time (what is overdue or due): a reply is kept while the history's change mark
// is the one it was made at, and for a minute at most. A kept page says the time it was made.
class ReplyCache {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::chrono::seconds kLongestKept{60};
    // Each reply is a few hundred KiB at most; the key is the asker's to choose (a query), so
    // the least recently used go beyond this many.
    static constexpr std::size_t kMostKept = 32;

    // The reply kept under `key` if the history's `mark` is still the one it was made at and it
    // is young enough; otherwise the one `make` gives, kept when it is 200 OK.
    HttpReply Reply(const std::string& key, const std::string& mark, Clock::time_point now,
                    const std::function<HttpReply()>& make);

private:
    struct Kept {
        HttpReply reply;
        Clock::time_point made;
        std::uint64_t lastUse = 0;
    };
    void DropLeastRecentlyUsed();

    std::string m_mark;
    std::map<std::string, Kept> m_kept;
    std::uint64_t m_uses = 0;
};
