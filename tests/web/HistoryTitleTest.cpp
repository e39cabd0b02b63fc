// What pages call the history: never where it is on the server. A failed history is named by
// its title to the visitor, and by its location on standard error, to the operator.
#include "web/HistoryTitle.h"
#include "history/HistoryStore.h"
#include "web/HttpReply.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

TEST(HistoryTitle, IsTheDatabasesOrTheFilesNameWithoutFolders) {
    const struct {
        std::string location;
        std::string title;
    } cases[] = {
        {"/srv/kesto/plant-a/history.sqlite", "history.sqlite"},
        {"sqlite:/srv/kesto/plant-b.sqlite", "plant-b.sqlite"},
        {"relative/folder/line3.db", "line3.db"},
        {"postgresql://kesto_web@db.example:5433/kesto?host=/run/postgresql", "kesto"},
        {"postgres://db.example/plant%20b", "plant b"},
        {"postgresql://kesto_web@db.example", "postgresql"},
        {"sqlite:/srv/kesto/", "history"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HistoryTitle(c.location), c.title) << c.location;
}

TEST(HistoryTitle, NamesAFailedHistoryToTheVisitorWithoutItsPath) {
    TempDir temp;
    const std::string location = (temp.path() / "secret-folder" / "history.sqlite").string();
    HistoryStore store;
    ASSERT_FALSE(store.OpenReadOnly(location));
    ASSERT_TRUE(store.Failed());
    testing::internal::CaptureStderr();
    const HttpReply reply = HistoryFailedReply(store, "Plant A");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(reply.status, HttpReply::Status::ServiceUnavailable);
    EXPECT_EQ(reply.body.toStdString(),
              "The history Plant A cannot be read just now; kesto-web's standard error says "
              "why.\n");
    EXPECT_TRUE(said.starts_with("kesto-web: ")) << said;
    EXPECT_NE(said.find(location), std::string::npos) << said;
}

} // namespace
