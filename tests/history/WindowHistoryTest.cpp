// The main window over a history it cannot use: a damaged file is named once, left as it is,
// and the window goes on without a history.
#include "app/HistoryWindow.h"
#include "app/KestoDlg.h"
#include "history/RunArchiver.h"
#include "support/FakeServices.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

std::string Bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(WindowHistory, ADamagedHistoryIsNamedOnceLeftAloneAndTheWindowWorksWithoutIt) {
    const std::string location = HistoryStore::DefaultLocation();
    std::filesystem::create_directories(std::filesystem::path(location).parent_path());
    std::string damaged = "SQLite format 3";
    damaged.append(4096, '\x5a');
    std::ofstream(location, std::ios::binary) << damaged;

    {
        FakeServices services;
        CKestoDlg dlg;
        dlg.Create();
        QCoreApplication::processEvents();
        ASSERT_EQ(services.messages.size(), 1u);
        EXPECT_NE(services.messages[0].find("not a history database"), std::string::npos)
            << services.messages[0];
        EXPECT_FALSE(dlg.m_pArchiver->StoreOpen());

        // The History window opens and says why it is empty; the file is as it was.
        dlg.OpenHistoryWindow();
        ASSERT_TRUE(dlg.m_pHistoryWnd);
        bool saysWhy = false;
        for (const QLabel* label : dlg.m_pHistoryWnd->findChildren<QLabel*>())
            saysWhy = saysWhy || label->text().contains(QStringLiteral("not a history database"));
        EXPECT_TRUE(saysWhy);
    }
    EXPECT_EQ(Bytes(location), damaged);
    std::filesystem::remove(location);
}

} // namespace
