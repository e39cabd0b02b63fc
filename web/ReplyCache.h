#pragma once
#include "web/HttpReply.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

// Replies kept while the history does not change. The pages and lists over the whole fleet take
// tens of milliseconds to make, everyone asks for them, and they change only with the history
// and with the time (what is overdue or due): a reply is kept while the history's change mark
// is the one it was made at, and for a minute at most. A kept page says the time it was made.
//
// Worker threads share one, each reading the history through a connection of its own: a mark
// counts on its own connection only (SQLite's data_version), so each `source` (a connection)
// is watched on its own, and a change seen by any drops every reply kept. A source seen the
// first time drops them too: what changed before it is not known. The cache is locked only to
// look up and to keep, never while a reply is made, so that one page being made holds no
// other; a reply made while another source saw a change is not kept.
class ReplyCache {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::chrono::seconds kLongestKept{60};
    // Each reply is a few hundred KiB at most; the key is the asker's to choose (a query), so
    // the least recently used go beyond this many.
    static constexpr std::size_t kMostKept = 32;

    // The reply kept under `key` if no source's mark moved since it was made (`source`'s own
    // now being `mark`) and it is young enough; otherwise the one `make` gives, kept when it
    // is 200 OK.
    HttpReply Reply(const std::string& key, const std::string& mark, Clock::time_point now,
                    const std::function<HttpReply()>& make, const void* source = nullptr);
    // Takes `source`'s mark before it asks for anything, so that its first request finds what
    // the others kept (the servers' worker threads, as they start).
    void Watch(const void* source, const std::string& mark);

private:
    struct Kept {
        HttpReply reply;
        Clock::time_point made;
        std::uint64_t lastUse = 0;
    };
    // Under the lock: drops everything when `source`'s mark moved or it is new.
    void See(const void* source, const std::string& mark);
    std::optional<HttpReply> Find(const std::string& key, const void* source,
                                  const std::string& mark, Clock::time_point now,
                                  std::uint64_t& generation);
    void Keep(const std::string& key, std::uint64_t generation, Clock::time_point made,
              const HttpReply& reply);
    void DropLeastRecentlyUsed();

    std::mutex m_mutex;
    std::map<const void*, std::string> m_marks; // each source's last
    std::uint64_t m_generation = 0;             // counts the drops
    std::map<std::string, Kept> m_kept;
    std::uint64_t m_uses = 0;
};
