// The replies kept while the history does not change: made anew when it changed, when they are
// too old, or when they were not a page; the least recently used go first.
#include "web/ReplyCache.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Clock = ReplyCache::Clock;

// Makes a reply of its own each time, counting how many it made.
struct Maker {
    HttpReply::Status status = HttpReply::Status::Ok;
    int made = 0;

    std::function<HttpReply()> operator()() {
        return [this] {
            HttpReply reply;
            reply.status = status;
            reply.body = QByteArray::number(++made);
            return reply;
        };
    }
};

const Clock::time_point kStart = Clock::time_point{} + 1h;

TEST(ReplyCache, KeepsAPageWhileTheHistoryAndTheMinuteLast) {
    ReplyCache cache;
    Maker maker;
    EXPECT_EQ(cache.Reply("/", "1", kStart, maker()).body, "1");
    EXPECT_EQ(cache.Reply("/", "1", kStart + ReplyCache::kLongestKept - 1ms, maker()).body, "1");
    EXPECT_EQ(maker.made, 1);
    EXPECT_EQ(cache.Reply("/", "1", kStart + ReplyCache::kLongestKept, maker()).body, "2")
        << "made anew once too old";
    EXPECT_EQ(cache.Reply("/", "2", kStart + ReplyCache::kLongestKept, maker()).body, "3")
        << "made anew once the history changed";
    EXPECT_EQ(cache.Reply("/other", "2", kStart, maker()).body, "4") << "a key of its own";
}

TEST(ReplyCache, AChangeOfTheHistoryDropsEveryPageKept) {
    ReplyCache cache;
    Maker maker;
    cache.Reply("/a", "1", kStart, maker());
    cache.Reply("/b", "1", kStart, maker());
    cache.Reply("/a", "2", kStart, maker());
    // Back at the first mark (a connection opened again may count anew): nothing of then.
    EXPECT_EQ(cache.Reply("/b", "1", kStart, maker()).body, "4");
}

TEST(ReplyCache, KeepsNoErrorAndDropsThePageAnErrorReplaced) {
    ReplyCache cache;
    Maker maker;
    cache.Reply("/", "1", kStart, maker());
    maker.status = HttpReply::Status::ServiceUnavailable;
    const HttpReply failed = cache.Reply("/", "1", kStart + ReplyCache::kLongestKept, maker());
    EXPECT_EQ(failed.status, HttpReply::Status::ServiceUnavailable);
    EXPECT_EQ(cache.Reply("/", "1", kStart + ReplyCache::kLongestKept, maker()).body, "3");
    maker.status = HttpReply::Status::Ok;
    EXPECT_EQ(cache.Reply("/", "1", kStart + ReplyCache::kLongestKept, maker()).body, "4");
    EXPECT_EQ(cache.Reply("/", "1", kStart + ReplyCache::kLongestKept, maker()).body, "4");
}

TEST(ReplyCache, KeepsAtMostItsCountDroppingTheLeastRecentlyUsed) {
    ReplyCache cache;
    Maker maker;
    const auto key = [](std::size_t n) { return "/?n=" + std::to_string(n); };
    for (std::size_t n = 0; n < ReplyCache::kMostKept; ++n)
        cache.Reply(key(n), "1", kStart, maker());
    cache.Reply(key(0), "1", kStart, maker()); // used again: the first is now key(1)
    cache.Reply(key(ReplyCache::kMostKept), "1", kStart, maker());
    const int made = maker.made;
    cache.Reply(key(0), "1", kStart, maker());
    cache.Reply(key(2), "1", kStart, maker());
    EXPECT_EQ(maker.made, made) << "both still kept";
    cache.Reply(key(1), "1", kStart, maker());
    EXPECT_EQ(maker.made, made + 1) << "the least recently used was dropped";
}

} // namespace
