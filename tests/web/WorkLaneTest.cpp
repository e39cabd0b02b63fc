// The server's worker lanes and request deadlines, in the test's own process: a lane takes only
// so many jobs and runs each with its thread's own history; a connection is shut down only
// once its deadline passed without its request, and never once the server said it closed.
#include "web/WorkLane.h"
#include "support/TempDir.h"
#include "web/RequestDeadlines.h"

#include <QDateTime>
#include <future>
#include <gtest/gtest.h>
#include <set>
#include <sys/socket.h>
#include <unistd.h>

#include "WebFixture.h"

namespace {

using namespace std::chrono_literals;

TEST(WorkLane, TakesItsThreadsAndWaitingJobsAndNoMore) {
    WorkLane lane(2, 1, std::nullopt);
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<int> started{0};
    std::atomic<int> done{0};
    const auto hold = [&](HistoryStore&) {
        ++started;
        released.wait();
    };
    for (int n = 0; n < 3; ++n) {
        ASSERT_TRUE(lane.HasRoom()) << n;
        lane.Take(hold, [&] { ++done; });
    }
    EXPECT_FALSE(lane.HasRoom()) << "two running and one waiting";
    release.set_value();
    while (done < 3)
        std::this_thread::yield();
    EXPECT_TRUE(lane.HasRoom());
    EXPECT_EQ(started, 3);
}

// The server tells the client its reply is made once the lane is done with it: a client that
// asks again at once finds the room it left, even in a lane with none to spare.
TEST(WorkLane, AJobIsFinishedOnlyOnceItLeftItsRoom) {
    WorkLane lane(1, 0, std::nullopt);
    for (int n = 0; n < 20; ++n) {
        ASSERT_TRUE(lane.HasRoom()) << n;
        std::promise<bool> roomWhenFinished;
        lane.Take([](HistoryStore&) {}, [&] { roomWhenFinished.set_value(lane.HasRoom()); });
        EXPECT_TRUE(roomWhenFinished.get_future().get()) << n;
    }
}

TEST(WorkLane, EachThreadReadsAHistoryOpenedForItselfBeforeTheLaneTakesJobs) {
    TempDir temp;
    const std::string history = (temp.path() / "history.sqlite").string();
    ASSERT_NO_FATAL_FAILURE(StoreWebHistory(history, QDateTime::currentMSecsSinceEpoch()));
    std::mutex mutex;
    std::set<const HistoryStore*> opened;
    std::set<std::thread::id> threads;
    {
        WorkLane lane(3, 0, history, [&](HistoryStore& store) {
            const std::lock_guard lock(mutex);
            opened.insert(&store);
            threads.insert(std::this_thread::get_id());
        });
        EXPECT_EQ(opened.size(), 3u) << "all opened once the lane is made";
        EXPECT_EQ(threads.size(), 3u);
        std::promise<bool> read;
        lane.Take([&](HistoryStore& store) {
            const std::lock_guard lock(mutex);
            read.set_value(opened.contains(&store) && store.IsOpen() &&
                           threads.contains(std::this_thread::get_id()) &&
                           store.ChangeMark().has_value());
        });
        EXPECT_TRUE(read.get_future().get());
    }
}

TEST(WorkLane, RunsTheJobsItTookBeforeItEnds) {
    std::atomic<int> done{0};
    {
        WorkLane lane(1, 5, std::nullopt);
        for (int n = 0; n < 6; ++n)
            lane.Take([&](HistoryStore&) {
                std::this_thread::sleep_for(1ms);
                ++done;
            });
    }
    EXPECT_EQ(done, 6);
}

// A connected pair of sockets: the server's end, and the client's, which reads the end of the
// connection once the server's is shut down.
struct SocketPair {
    int server = -1;
    int client = -1;
    SocketPair() {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0) {
            server = ends[0];
            client = ends[1];
        }
    }
    ~SocketPair() {
        close(server);
        close(client);
    }
    bool ShutDown() const {
        char byte = 0;
        return recv(client, &byte, 1, MSG_DONTWAIT) == 0;
    }
};

// Hours, so that the sweep of its own thread never finds one late while the test runs.
constexpr std::chrono::seconds kRequestTime = 1h;
constexpr std::chrono::seconds kIdleTime = 2h;

TEST(RequestDeadlines, ShutDownAConnectionWithoutItsRequestOnlyPastItsDeadline) {
    RequestDeadlines deadlines(kRequestTime, kIdleTime);
    const SocketPair waiting;
    const SocketPair answered;
    const SocketPair replied;
    const SocketPair closed;
    for (const SocketPair* pair : {&waiting, &answered, &replied, &closed})
        deadlines.Opened(pair, pair->server);
    deadlines.RequestIn(&answered);
    deadlines.RequestIn(&replied);
    deadlines.ReplySent(&replied);
    deadlines.Closed(&closed);
    const auto now = RequestDeadlines::Clock::now();

    deadlines.ShutDownLate(now + kRequestTime - 1min);
    for (const SocketPair* pair : {&waiting, &answered, &replied, &closed})
        EXPECT_FALSE(pair->ShutDown());

    deadlines.ShutDownLate(now + kRequestTime + 1min);
    EXPECT_TRUE(waiting.ShutDown()) << "its request did not come in time";
    EXPECT_FALSE(answered.ShutDown()) << "its request is being answered";
    EXPECT_FALSE(replied.ShutDown()) << "the next request has the idle time too";
    EXPECT_FALSE(closed.ShutDown()) << "the server closed it: its number is no longer its";

    deadlines.ShutDownLate(now + kIdleTime + kRequestTime + 1min);
    EXPECT_TRUE(replied.ShutDown());
    EXPECT_FALSE(answered.ShutDown());
    EXPECT_FALSE(closed.ShutDown());
}

} // namespace
