// The rows of the exports and the journal, and the journal file itself.
#include "engine/RunCsv.h"
#include "engine/RunJournal.h"
#include "files/FileTestSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Local time in a zone with a known offset for the length of one test.
class ZoneTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("TZ");
        m_saved = old ? std::optional<std::string>(old) : std::nullopt;
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
    }
    void TearDown() override {
        if (m_saved)
            setenv("TZ", m_saved->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> m_saved;
};

// 2021-07-03 07:05:07.250 UTC, summer time in Berlin.
constexpr std::int64_t kBerlinSummerMs = 1625295907250;

TEST_F(ZoneTest, LocalTimeCarriesItsOffset) {
    EXPECT_EQ(IsoLocalTime(kBerlinSummerMs), "2021-07-03T09:05:07.250+02:00");
    // Winter: one hour less.
    EXPECT_EQ(IsoLocalTime(1609459200000), "2021-01-01T01:00:00.000+01:00");
    setenv("TZ", "America/St_Johns", 1);
    tzset();
    EXPECT_EQ(IsoLocalTime(1609459200000), "2020-12-31T20:30:00.000-03:30");
}

TEST_F(ZoneTest, RowsAsTable) {
    struct Case {
        RunRecord record;
        const char* row;
    };
    RunRecord reading{3, 2.5, kBerlinSummerMs, 2.5e9, "2.500E+09", 499.5, RecordGap::None};
    RunRecord over{4,      3.5,   kBerlinSummerMs + 1000, std::nullopt,
                   "OVER", 500.0, RecordGap::Unreadable};
    RunRecord lost{5, 4.5, kBerlinSummerMs + 2000, std::nullopt, "", std::nullopt, RecordGap::Lost};
    RunRecord comma{6, 600.125, kBerlinSummerMs, 1.234e9, "1.234E+09,5 X\"", 1000, RecordGap::None};
    const Case cases[] = {
        {reading, "3,2021-07-03T09:05:07.250+02:00,2.500,2500000000,2.500E+09,499.5,,7\n"},
        {over, "4,2021-07-03T09:05:08.250+02:00,3.500,,OVER,500.0,unreadable,7\n"},
        {lost, "5,2021-07-03T09:05:09.250+02:00,4.500,,,,lost,7\n"},
        {comma, "6,2021-07-03T09:05:07.250+02:00,600.125,1234000000,\"1.234E+09,5 X\"\"\","
                "1000.0,,7\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CsvRow(c.record, 7), c.row);
    EXPECT_EQ(CsvHeader(), "record,time,elapsed_s,ohms,value,volts,flags,run\n");
}

TEST_F(ZoneTest, JournalFileNamesCannotLeaveTheFolder) {
    EXPECT_EQ(RunJournal::FileName(kBerlinSummerMs, "ST5520_000123", 0),
              "20210703-090507_ST5520_000123.csv");
    EXPECT_EQ(RunJournal::FileName(kBerlinSummerMs, "ST5520_000123", 1),
              "20210703-090507_ST5520_000123-2.csv");
    EXPECT_EQ(RunJournal::FileName(kBerlinSummerMs, "../../etc/x y", 0),
              "20210703-090507_.._.._etc_x_y.csv");
    EXPECT_EQ(RunJournal::FileName(kBerlinSummerMs, "", 0), "20210703-090507_unknown.csv");
}

TEST_F(ZoneTest, JournalMakesItsFolderAndAppendsEachRowAtOnce) {
    TempDir dir;
    const std::string folder = (dir.path() / "data" / "runs").string();
    RunJournal journal;
    ASSERT_TRUE(journal.Begin(folder, kBerlinSummerMs, "M1_S2", CsvHeader()));
    EXPECT_EQ(journal.Path(), folder + "/20210703-090507_M1_S2.csv");
    const std::string start = RunJournal::KeyLine(journal.Key()) + CsvHeader();
    EXPECT_EQ(ReadBytes(journal.Path()), start);
    ASSERT_TRUE(journal.Append("row one\n"));
    // On disk before the journal is closed.
    EXPECT_EQ(ReadBytes(journal.Path()), start + "row one\n");
    const std::string first = journal.Path();
    journal.End();
    EXPECT_FALSE(journal.IsOpen());
    EXPECT_FALSE(journal.Append("late\n"));

    // A second run started in the same second gets a file of its own.
    RunJournal second;
    ASSERT_TRUE(second.Begin(folder, kBerlinSummerMs, "M1_S2", CsvHeader()));
    EXPECT_NE(second.Path(), first);
    EXPECT_NE(second.Key(), journal.Key());
    EXPECT_EQ(ReadBytes(first), start + "row one\n");
}

TEST_F(ZoneTest, JournalThatCannotBeMadeSaysSo) {
    TempDir dir;
    std::ofstream(dir.path() / "file") << "x";
    RunJournal journal;
    // The folder would have to be made inside a plain file.
    EXPECT_FALSE(
        journal.Begin((dir.path() / "file" / "runs").string(), kBerlinSummerMs, "M", "h\n"));
    EXPECT_FALSE(journal.IsOpen());
    if (::geteuid() != 0) {
        std::filesystem::create_directory(dir.path() / "locked");
        ::chmod((dir.path() / "locked").c_str(), 0500);
        EXPECT_FALSE(journal.Begin((dir.path() / "locked").string(), kBerlinSummerMs, "M", "h\n"));
    }
}

// A disk that fills up mid-row: the part written stays without its LF, recognisably cut short,
// and the journal takes nothing more, so no later row runs into it.
TEST_F(ZoneTest, JournalOnAFullDiskStopsAtTheFirstFailedRow) {
    TempDir dir;
    RunJournal journal;
    ASSERT_TRUE(journal.Begin(dir.path().string(), kBerlinSummerMs, "M", "header\n"));
    ASSERT_TRUE(journal.Append("row 1\n"));
    // The file may grow by 4 more bytes: the limit stands in for a full disk.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    const std::string start = RunJournal::KeyLine(journal.Key()) + "header\nrow 1\n";
    small.rlim_cur = start.size() + 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool second = journal.Append("row 2\n");
    const bool third = journal.Append("row 3\n");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(second);
    EXPECT_FALSE(third);
    EXPECT_FALSE(journal.IsOpen());
    EXPECT_EQ(ReadBytes(journal.Path()), start + "row ");
}

} // namespace
