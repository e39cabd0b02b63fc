// The main window over its history: a damaged file is named once, left as it is, and the
// window goes on without a history until the engineer names another database.
#include "app/HistorySettingsForm.h"
#include "app/HistoryWindow.h"
#include "app/KestoDlg.h"
#include "app/TestRecordForm.h"
#include "engine/JournalLock.h"
#include "engine/RunCsv.h"
#include "engine/RunJournal.h"
#include "engine/RunRecorder.h"
#include "history/JournalFiles.h"
#include "history/RunArchiver.h"
#include "history/WidgetTestSupport.h"
#include "support/FailingDisks.h"
#include "support/FakeServices.h"
#include "support/ScratchMounts.h"
#include "support/StoreFailures.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace {

std::string Bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Writes a file that begins as a SQLite database and is not one where the history is kept by
// default; its bytes.
std::string DamageDefaultHistory() {
    const std::string location = HistoryStore::DefaultLocation();
    std::filesystem::create_directories(std::filesystem::path(location).parent_path());
    std::string damaged = "SQLite format 3";
    damaged.append(4096, '\x5a');
    std::ofstream(location, std::ios::binary) << damaged;
    return damaged;
}

// A journal of `rows` readings for asset `asset`, its row `damaged` (from 1) cut short as a
// full disk leaves it; its path.
std::string JournalWithTestFile(const std::filesystem::path& folder, const std::string& asset,
                                int rows, int damaged) {
    const std::string path = (folder / (asset + ".csv")).string();
    const std::string key = RunJournal::NewKey();
    std::string bytes = RunJournal::KeyLine(key) + CsvHeader();
    for (int n = 1; n <= rows; ++n) {
        RunRecord record;
        record.number = n;
        record.seconds = n;
        record.wallMs = 1704446100000 + n * 1000;
        record.text = "1.000E+09";
        record.ohms = 1e9;
        const std::string row = CsvRow(record, 1);
        bytes += n == damaged ? row.substr(0, 12) + "\n" : row;
    }
    std::ofstream(path, std::ios::binary) << bytes;
    TestRecord record;
    record.asset.id = asset;
    EXPECT_TRUE(WriteTestFile(path, {record, 1, 1704446100000, RunEnding::Stopped}));
    return path;
}

// A journal taken in by hand: the window says which line it left out, and refuses a journal
// whose run another program is still making.
TEST(WindowHistory, AnImportedJournalSaysWhatItLeftOutAndOneStillWrittenIsRefused) {
    TempDir dir;
    FakeServices services;
    CKestoDlg dlg;
    dlg.Create();
    QCoreApplication::processEvents();
    ASSERT_TRUE(dlg.m_pArchiver->StoreOpen()) << dlg.m_pArchiver->Store().Error().detail;
    services.messages.clear();

    dlg.ImportJournalFile(JournalWithTestFile(dir.path(), "W-DAMAGED", 20, 7));
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_NE(services.messages[0].find("line 9 is damaged and was left out"), std::string::npos)
        << services.messages[0];
    const std::vector<StoredTest> tests = dlg.m_pArchiver->Store().Tests("W-DAMAGED");
    ASSERT_EQ(tests.size(), 1u);
    EXPECT_EQ(dlg.m_pArchiver->Store().Readings(tests[0].id).size(), 19u);

    const std::string running = JournalWithTestFile(dir.path(), "W-RUNNING", 5, 0);
    const JournalHolding writer = HoldJournal(running, JournalHold::Writer);
    ASSERT_TRUE(writer.lock);
    dlg.ImportJournalFile(running);
    ASSERT_EQ(services.messages.size(), 2u);
    EXPECT_NE(services.messages[1].find("still writing"), std::string::npos)
        << services.messages[1];
    EXPECT_TRUE(dlg.m_pArchiver->Store().Tests("W-RUNNING").empty());
}

TEST(WindowHistory, ADamagedHistoryIsNamedOnceLeftAloneAndTheWindowWorksWithoutIt) {
    const std::string location = HistoryStore::DefaultLocation();
    const std::string damaged = DamageDefaultHistory();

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
        EXPECT_TRUE(AnyLabelHolds(*dlg.m_pHistoryWnd, "not a history database"));
    }
    EXPECT_EQ(Bytes(location), damaged);
    std::filesystem::remove(location);
}

// Changes the history's settings in the main window as the engineer does: the form opens over
// the History window, `fill` changes its boxes, OK.
void ChangeHistorySettings(CKestoDlg& dlg, const std::function<void(HistorySettingsForm&)>& fill) {
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* form = qobject_cast<HistorySettingsForm*>(QApplication::activeModalWidget());
        ASSERT_TRUE(form);
        seen = true;
        fill(*form);
        form->accept();
    });
    dlg.OpenHistorySettings();
    EXPECT_TRUE(seen);
}

// A damaged history leaves the window without one; naming a good database in the settings
// brings it back at once, says so in the History window and is remembered. The damaged file
// is left as it was.
TEST(WindowHistory, AnotherDatabaseNamedInTheWindowIsUsedAtOnceAndRemembered) {
    const std::string damagedPath = HistoryStore::DefaultLocation();
    const std::string damaged = DamageDefaultHistory();
    TempDir dir;
    const std::string good = (dir.path() / "team.sqlite").string();

    {
        FakeServices services;
        CKestoDlg dlg;
        dlg.Create();
        QCoreApplication::processEvents();
        ASSERT_EQ(services.messages.size(), 1u);
        dlg.OpenHistoryWindow();
        ASSERT_TRUE(dlg.m_pHistoryWnd);
        EXPECT_TRUE(AnyLabelHolds(*dlg.m_pHistoryWnd, "not a history database"));

        ChangeHistorySettings(dlg, [&](HistorySettingsForm& form) {
            form.findChild<QLineEdit*>("database")->setText(QString::fromStdString(good));
            form.findChild<QSpinBox*>("baselineShare")->setValue(70);
        });
        QCoreApplication::processEvents();
        EXPECT_TRUE(dlg.m_pArchiver->StoreOpen());
        EXPECT_EQ(services.messages.size(), 1u) << "nothing more to report";
        EXPECT_FALSE(AnyLabelHolds(*dlg.m_pHistoryWnd, "not a history database"));
        EXPECT_TRUE(AnyLabelHolds(*dlg.m_pHistoryWnd, QString::fromStdString(good)));
        EXPECT_TRUE(AnyLabelHolds(*dlg.m_pHistoryWnd, "below 70 % of the baseline"));
        EXPECT_TRUE(std::filesystem::exists(good));

        // A database that cannot be reached is said once, and the window says why it is empty.
        const std::string blocked = (dir.path() / "file" / "h.sqlite").string();
        std::ofstream(dir.path() / "file") << "not a folder";
        ChangeHistorySettings(dlg, [&](HistorySettingsForm& form) {
            form.findChild<QLineEdit*>("database")->setText(QString::fromStdString(blocked));
        });
        QCoreApplication::processEvents();
        EXPECT_FALSE(dlg.m_pArchiver->StoreOpen());
        ASSERT_EQ(services.messages.size(), 2u);
        EXPECT_NE(services.messages[1].find("cannot be reached"), std::string::npos)
            << services.messages[1];
        EXPECT_TRUE(AnyLabelHolds(*dlg.m_pHistoryWnd, "cannot be reached"));
    }
    const HistorySettings remembered = HistorySettings::Load();
    EXPECT_EQ(remembered.database, (dir.path() / "file" / "h.sqlite").string());
    EXPECT_DOUBLE_EQ(remembered.baselineShare, 0.7);
    EXPECT_EQ(Bytes(damagedPath), damaged);
    QSettings(QStringLiteral("Kesto"), QStringLiteral("Kesto")).remove(QStringLiteral("history"));
    std::filesystem::remove(damagedPath);
}

// The window over a history that cannot be opened: the message and the History window name it,
// never with its password.
class WindowOverAFailingHistory : public testing::TestWithParam<StoreFailure> {};

TEST_P(WindowOverAFailingHistory, TheMessageAndTheHistoryWindowNameIt) {
    TempDir dir;
    const FailingHistory history = GetParam().make(dir.path());
    ::setenv("KESTO_DATABASE", history.location.c_str(), 1);
    {
        FakeServices services;
        CKestoDlg dlg;
        dlg.Create();
        QCoreApplication::processEvents();
        ASSERT_EQ(services.messages.size(), 1u);
        EXPECT_NE(services.messages[0].find(history.shown), std::string::npos)
            << services.messages[0];
        EXPECT_EQ(services.messages[0].find(kSecret), std::string::npos) << services.messages[0];
        dlg.OpenHistoryWindow();
        ASSERT_TRUE(dlg.m_pHistoryWnd);
        EXPECT_TRUE(AnyLabelHolds(*dlg.m_pHistoryWnd, QString::fromStdString(history.shown)));
        EXPECT_FALSE(AnyLabelHolds(*dlg.m_pHistoryWnd, QLatin1String(kSecret)));
    }
    ::unsetenv("KESTO_DATABASE");
}

std::vector<StoreFailure> FailuresToOpen() {
    std::vector<StoreFailure> failures;
    for (const StoreFailure& failure : StoreFailures())
        if (!failure.opens)
            failures.push_back(failure);
    return failures;
}

INSTANTIATE_TEST_SUITE_P(Failures, WindowOverAFailingHistory, testing::ValuesIn(FailuresToOpen()),
                         StoreFailureName);

// The window over a history on a disk that fails it: the message names the file and what is
// wrong with it, in the window's words.
class WindowOverAFailingDisk : public FailingDiskTest {};

std::string WindowWordsFor(const std::string& disk) {
    const std::pair<const char*, const char*> words[] = {
        {"FullDisk", "is full: No space left on device"},
        {"ReadOnlyFile", "cannot be written: the file is read-only (Operation not permitted)"},
        {"ReadOnlyMount", "cannot be written: its file system is mounted read-only"},
        {"DamagedFile", "is not a history database; it may be damaged"},
    };
    for (const auto& [name, said] : words)
        if (disk == name)
            return said;
    return "(no words for " + disk + ")";
}

TEST_P(WindowOverAFailingDisk, TheMessageNamesTheFileAndWhatIsWrong) {
    const std::filesystem::path file = GetParam().make(m_dir.path() / "disk", m_mounts);
    ::setenv("KESTO_DATABASE", file.c_str(), 1);
    {
        FakeServices services;
        CKestoDlg dlg;
        dlg.Create();
        QCoreApplication::processEvents();
        ASSERT_EQ(services.messages.size(), 1u);
        EXPECT_NE(services.messages[0].find(file.string()), std::string::npos)
            << services.messages[0];
        EXPECT_NE(services.messages[0].find(WindowWordsFor(GetParam().name)), std::string::npos)
            << services.messages[0];
    }
    ::unsetenv("KESTO_DATABASE");
}

INSTANTIATE_TEST_SUITE_P(Disks, WindowOverAFailingDisk, testing::ValuesIn(FailingDisks()),
                         [](const testing::TestParamInfo<FailingDisk>& info) {
                             return info.param.name;
                         });

// A folder where the run's test file should go: the window says so when the run begins, naming
// the file, before anything could be lost with it.
TEST(WindowHistory, ATestRecordThatCannotBeWrittenIsSaidAtOnceNamingTheFile) {
    TempDir dir;
    ::setenv("KESTO_DATABASE", (dir.path() / "h.sqlite").c_str(), 1);
    {
        FakeServices services;
        CKestoDlg dlg;
        dlg.Create();
        QCoreApplication::processEvents();
        ASSERT_TRUE(dlg.m_pArchiver->StoreOpen());
        TestRecord record;
        record.asset.id = "C-9";
        dlg.TakeTestRecord(record, false);
        dlg.m_pRuns->SetJournalFolder((dir.path() / "runs").string());
        dlg.m_pRuns->Begin({"ST5520_000123", 1, std::nullopt, std::nullopt});
        const std::string testFile = TestFilePath(dlg.m_pRuns->JournalPath());
        std::filesystem::create_directories(std::filesystem::path(testFile) / "in-the-way");

        dlg.ArchiveRunEvent(EngineEvent::RunRecording);
        QCoreApplication::processEvents();
        ASSERT_EQ(services.messages.size(), 1u);
        EXPECT_NE(services.messages[0].find(testFile), std::string::npos) << services.messages[0];
        dlg.m_pRuns->End();
    }
    ::unsetenv("KESTO_DATABASE");
}

// A journal recorded without an asset on another instrument, imported while the window has a
// record and an instrument of its own: the form starts empty but for the journal's instrument,
// and the test keeps the identity it was recorded with.
TEST(WindowHistory, AnImportedJournalKeepsTheIdentityItWasRecordedWith) {
    TempDir dir;
    ::setenv("KESTO_DATABASE", (dir.path() / "h.sqlite").c_str(), 1);
    {
        FakeServices services;
        CKestoDlg dlg;
        dlg.Create();
        QCoreApplication::processEvents();
        ASSERT_TRUE(dlg.m_pArchiver->StoreOpen());
        RunRecorder elsewhere;
        elsewhere.SetJournalFolder((dir.path() / "elsewhere").string());
        elsewhere.Begin({"ST5520_000999", 1, std::nullopt, std::nullopt});
        for (int n = 1; n <= 3; ++n) {
            elsewhere.ResultAsked(n);
            elsewhere.ResultTaken(n, "1.000E+09", true);
        }
        const std::string journal = elsewhere.JournalPath();
        elsewhere.End();
        elsewhere.ReleaseJournal(); // that program is done with it

        dlg.m_strDeviceId = "ST5520,000123,V1.02";
        TestRecord own;
        own.asset.id = "M-1";
        own.asset.description = "Pump motor";
        own.conditions.insulationC = 40;
        own.conditions.instrument = dlg.m_strDeviceId;
        dlg.TakeTestRecord(own, true);

        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* form = qobject_cast<TestRecordForm*>(QApplication::activeModalWidget());
            ASSERT_TRUE(form);
            seen = true;
            EXPECT_EQ(form->AssetIdBox()->text(), "");
            EXPECT_EQ(form->findChild<QLineEdit*>("description")->text(), "");
            EXPECT_EQ(form->findChild<QLineEdit*>("insulationC")->text(), "");
            EXPECT_EQ(form->findChild<QLineEdit*>("instrument")->text(), "ST5520_000999");
            EXPECT_TRUE(form->findChild<QCheckBox*>("keep")->isHidden());
            form->AssetIdBox()->setText("J-1");
            form->accept();
        });
        dlg.ImportJournalFile(journal);
        EXPECT_TRUE(seen);
        const std::vector<StoredTest> tests = dlg.m_pArchiver->Store().Tests("J-1");
        ASSERT_EQ(tests.size(), 1u);
        EXPECT_EQ(tests[0].conditions.instrument, "ST5520_000999");
        EXPECT_EQ(tests[0].instrument, "ST5520_000999");
        EXPECT_FALSE(tests[0].conditions.insulationC);
        EXPECT_EQ(dlg.m_pArchiver->Store().FindAsset("J-1")->description, "");
        EXPECT_EQ(dlg.m_runRecord.Next().asset.id, "M-1") << "the window's record is its own";
        EXPECT_TRUE(services.messages.empty());
    }
    ::unsetenv("KESTO_DATABASE");
}

} // namespace
