#include "web/ReplyCache.h"

#include <algorithm>

HttpReply ReplyCache::Reply(const std::string& key, const std::string& mark, Clock::time_point now,
                            const std::function<HttpReply()>& make) {
    if (mark != m_mark) {
        m_kept.clear();
        m_mark = mark;
    }
    ++m_uses;
    if (const auto found = m_kept.find(key);
        found != m_kept.end() && now - found->second.made < kLongestKept) {
        found->second.lastUse = m_uses;
        return found->second.reply;
    }
    HttpReply reply = make();
    if (reply.status != HttpReply::Status::Ok) {
        m_kept.erase(key);
        return reply;
    }
    m_kept.insert_or_assign(key, Kept{reply, now, m_uses});
    if (m_kept.size() > kMostKept)
        DropLeastRecentlyUsed();
    return reply;
}

void ReplyCache::DropLeastRecentlyUsed() {
    m_kept.erase(std::min_element(m_kept.begin(), m_kept.end(), [](const auto& a, const auto& b) {
        return a.second.lastUse < b.second.lastUse;
    }));
}
