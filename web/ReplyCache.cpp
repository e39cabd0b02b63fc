/*
 * Reply looks up, makes and keeps in three steps, with the lock held only in the first and last.
 * What joins them is the generation: Find hands out its number, and Keep drops a reply whose
 * number is no longer current.
 */
#include "web/ReplyCache.h"

#include <algorithm>

HttpReply ReplyCache::Reply(const std::string& key, const std::string& mark, Clock::time_point now,
                            const std::function<HttpReply()>& make, const void* source) {
    std::uint64_t generation = 0;
    if (std::optional<HttpReply> kept = Find(key, source, mark, now, generation))
        return *std::move(kept);
    // Two threads that both miss a key each make the reply, and the later one kept replaces the
    // other.
    HttpReply reply = make();
    Keep(key, generation, now, reply);
    return reply;
}

void ReplyCache::Watch(const void* source, const std::string& mark) {
    const std::lock_guard lock(m_mutex);
    See(source, mark);
}

void ReplyCache::See(const void* source, const std::string& mark) {
    const auto [last, first] = m_marks.try_emplace(source, mark);
    if (!first && last->second == mark)
        return;
    last->second = mark;
    m_kept.clear();
    ++m_generation;
}

std::optional<HttpReply> ReplyCache::Find(const std::string& key, const void* source,
                                          const std::string& mark, Clock::time_point now,
                                          std::uint64_t& generation) {
    const std::lock_guard lock(m_mutex);
    See(source, mark);
    // Read after See, which may just have raised it; read before, the reply now to be made would
    // be refused by Keep.
    generation = m_generation;
    ++m_uses;
    const auto found = m_kept.find(key);
    if (found == m_kept.end() || now - found->second.made >= kLongestKept)
        return std::nullopt;
    found->second.lastUse = m_uses;
    return found->second.reply;
}

void ReplyCache::Keep(const std::string& key, std::uint64_t generation, Clock::time_point made,
                      const HttpReply& reply) {
    const std::lock_guard lock(m_mutex);
    // The history changed while it was made: it may show what was before.
    if (generation != m_generation)
        return;
    if (reply.status != HttpReply::Status::Ok) {
        m_kept.erase(key);
        return;
    }
    // Its age counts from before it was made, so the making is part of the minute.
    m_kept.insert_or_assign(key, Kept{reply, made, m_uses});
    // Each call adds one entry at most, so dropping one is enough.
    if (m_kept.size() > kMostKept)
        DropLeastRecentlyUsed();
}

void ReplyCache::DropLeastRecentlyUsed() {
    m_kept.erase(std::min_element(m_kept.begin(), m_kept.end(), [](const auto& a, const auto& b) {
        return a.second.lastUse < b.second.lastUse;
    }));
}
