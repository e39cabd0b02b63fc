/*
 * Runs the dialog's save, backup, restore and clear handlers on real files in a scratch directory
 * and checks the bytes written, the messages shown and the dialog's members. A test first queues
 * the answer of the file dialog, then calls the handler, then compares file and settings with what
 * it expects. The restore tests also follow the chain of commands that timer 2 drives through
 * m_nRestoreStep, with the log or the wire showing what went out. The tests of failing writes
 * share one body for save and backup through a test parameter.
 */
#include "files/FileTestSupport.h"
#include "support/ControllerFixture.h"
#include "ui/ControlIds.h"

#include <QCoreApplication>
#include <functional>
#include <random>

#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

using Handler = void (CKestoDlg::*)();

// The backup file's twenty setting members, in the file's order.
std::string CKestoDlg::*const kBackupMembers[] = {
    &CKestoDlg::m_strVoltage,   &CKestoDlg::m_strRange,     &CKestoDlg::m_strDarPiIrt,
    &CKestoDlg::m_strMeaMode,   &CKestoDlg::m_strAlarmMode, &CKestoDlg::m_strSpeed,
    &CKestoDlg::m_strShort,     &CKestoDlg::m_strDataOut,   &CKestoDlg::m_strKeyBeep,
    &CKestoDlg::m_strKeyLock,   &CKestoDlg::m_strDouble,    &CKestoDlg::m_strSwMode,
    &CKestoDlg::m_strExTest,    &CKestoDlg::m_strInterLock, &CKestoDlg::m_strAnalog,
    &CKestoDlg::m_strUpper,     &CKestoDlg::m_strLower,     &CKestoDlg::m_strMeasureTime,
    &CKestoDlg::m_strDelayTime, &CKestoDlg::m_strShortTime,
};

// Matches kBackupMembers index for index: "500" belongs to m_strVoltage, "CUR2MA" to m_strRange
// and "0.20" to m_strShortTime. A change to the order or number of members has to be made here and
// in kFilledBytes too.
const std::vector<std::string> kFilledTexts = {
    "500", "CUR2MA",  "DAR",  "CONTINUE", "PASS", "SLOW",  "ON",   "TYPE1", "ON",   "OFF",
    "OFF", "TRIGGER", "FAST", "ON",       "EACH", "10.00", "0.50", "60.00", "1.00", "0.20"};
constexpr char kFilledBytes[] = "500\r\nCUR2MA\r\nDAR\r\nCONTINUE\r\nPASS\r\nSLOW\r\nON\r\n"
                                "TYPE1\r\nON\r\nOFF\r\nOFF\r\nTRIGGER\r\nFAST\r\nON\r\n"
                                "EACH\r\n10.00\r\n0.50\r\n60.00\r\n1.00\r\n0.20\r\n1\r\n";

// Turns a backup into the same file with LF line ends, to show that restore takes both.
std::string WithoutCr(std::string bytes) {
    std::erase(bytes, '\r');
    return bytes;
}

// GoogleTest builds a new fixture object for each test, so the scratch directory starts empty and
// no test sees another's files.
class DataFilesTest : public ControllerTest {
protected:
    // Collects the members in the file's order, so that the result compares directly with a list
    // of expected lines.
    std::vector<std::string> Settings() const {
        std::vector<std::string> texts;
        for (const auto member : kBackupMembers)
            texts.push_back(dlg.*member);
        return texts;
    }
    // Sets the members only; the controls keep their old contents until UpdateData(false). At most
    // twenty texts may be passed, since the line number is used directly as index into
    // kBackupMembers, and with fewer the remaining members stay as they are.
    void SetSettings(const std::vector<std::string>& texts, int header) {
        for (std::size_t line = 0; line < texts.size(); ++line)
            dlg.*kBackupMembers[line] = texts[line];
        dlg.m_bHeader = header;
    }
    // Has to come before the handler is called, because the handler asks for the file and uses the
    // answer within the same call.
    void AnswerFileDialog(const fs::path& path) { services.fileAnswers.push_back(path.string()); }

    ScratchDirectory dir;
};

// In the panel a record ends in CR LF. The save writes the LF as CR LF once more, so in the file
// the record ends in CR CR LF. An empty panel gives an empty file and no message.
TEST_F(DataFilesTest, SaveWritesThePanelTextWithEveryLfAsCrLf) {
    const struct {
        const char* name;
        std::vector<std::string> records;
        std::string bytes;
    } cases[] = {
        {"empty panel", {}, ""},
        {"two records",
         {"    1,210703,09:05:07,2.500E+09", "    2,210703,09:05:08,2.600E+09"},
         "    1,210703,09:05:07,2.500E+09\r\r\n    2,210703,09:05:08,2.600E+09\r\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The dialog is shared by the cases, so without this the records of one case would turn up
        // in the next one's file.
        dlg.OnButtonClear();
        for (const std::string& record : c.records)
            dlg.m_engine.AppendTestLine(record);
        // A longer file in its place shows that the old content does not survive the save.
        WriteBytes(dir / "records.txt", std::string(200, 'o'));
        AnswerFileDialog(dir / "records.txt");
        dlg.OnButtonSave();
        EXPECT_EQ(ReadBytes(dir / "records.txt"), c.bytes);
    }
    EXPECT_TRUE(services.messages.empty());
    // The target is the only name left, so a helper file used on the way has to be gone when the
    // save returns.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"records.txt"});
}

// An appended record raises m_bRecordsUnsaved; a completed save or a clear lowers it. A cancelled
// save must leave it raised, because the second record is then still in no file.
TEST_F(DataFilesTest, SaveAndClearMarkTheRecordsDealtWith) {
    dlg.m_engine.AppendTestLine("    1,210703,09:05:07,2.500E+09");
    AnswerFileDialog(dir / "saved.txt");
    dlg.OnButtonSave();
    EXPECT_FALSE(dlg.m_bRecordsUnsaved);

    dlg.m_engine.AppendTestLine("    2,210703,09:05:08,2.600E+09");
    // An empty optional stands for the operator pressing Cancel in the file dialog.
    services.fileAnswers.push_back(std::nullopt);
    dlg.OnButtonSave();
    EXPECT_TRUE(dlg.m_bRecordsUnsaved);

    dlg.OnButtonClear();
    EXPECT_FALSE(dlg.m_bRecordsUnsaved);
}

// Clear empties the panel and transfers every member to the controls, which is why the state text
// set below appears in its box although nothing showed it before. The record count is no part of
// what is cleared and stays 7.
TEST_F(DataFilesTest, ClearEmptiesThePanelAndShowsEveryMember) {
    dlg.m_engine.AppendTestLine("    1,210703,09:05:07,2.500E+09");
    // Fills the control as well; if it were empty from the start, finding it empty after the clear
    // would prove nothing.
    dlg.SetMultiLineText(IDC_EDIT_TEST, dlg.m_strTestText, "\r\n");
    dlg.m_nRecordCount = 7;
    dlg.m_strState = "Test"; // not yet shown

    dlg.OnButtonClear();

    EXPECT_EQ(dlg.m_strTestText, "");
    EXPECT_EQ(dlg.GetDlgItemText(IDC_EDIT_TEST), "");
    EXPECT_EQ(dlg.GetDlgItemText(IDC_EDIT_STATE), "Test");
    EXPECT_EQ(dlg.m_nRecordCount, 7);
}

// The proposed name is built from the settings, the instrument's id and the clock. Speed SLOW,
// voltage 500, id M1_S2 and 3 July 2021, 09:05:07 give SLOW_500_M1_S2_210703_090507.txt. An empty
// id keeps its separator, hence the two underscores in SLOW_500__210703_090507.txt. Restore
// proposes the pattern *.dat, which depends on neither id nor time.
TEST_F(DataFilesTest, EachFileCommandAsksForItsFileInTheProgramsDirectory) {
    const std::string exeDirectory = QCoreApplication::applicationDirPath().toStdString() + "/";
    const struct {
        const char* name;
        Handler handler;
        std::string deviceId;
        LocalTime now;
        framework::FileDialogRequest expected;
    } cases[] = {
        {"save",
         &CKestoDlg::OnButtonSave,
         "M1_S2",
         {2021, 7, 3, 9, 5, 7},
         {true, "txt", "SLOW_500_M1_S2_210703_090507.txt", "Txt Files(*.txt)|*.txt||", exeDirectory,
          true}},
        {"save, no instrument yet",
         &CKestoDlg::OnButtonSave,
         "",
         {2021, 7, 3, 9, 5, 7},
         {true, "txt", "SLOW_500__210703_090507.txt", "Txt Files(*.txt)|*.txt||", exeDirectory,
          true}},
        {"backup",
         &CKestoDlg::OnButtonBackup,
         "M1_S2",
         {2021, 7, 3, 9, 5, 7},
         {true, "dat", "M1_S2_210703_090507.dat", "Data Files(*.dat)|*.dat||", exeDirectory, true}},
        {"backup, no instrument, year 2000",
         &CKestoDlg::OnButtonBackup,
         "",
         {2000, 1, 2, 3, 4, 5},
         {true, "dat", "_000102_030405.dat", "Data Files(*.dat)|*.dat||", exeDirectory, true}},
        {"restore",
         &CKestoDlg::OnButtonRestore,
         "M1_S2",
         {2021, 7, 3, 9, 5, 7},
         {false, "dat", "*.dat", "Data Files(*.dat)|*.dat||", exeDirectory, true}},
    };
    dlg.m_strSpeed = "SLOW";
    dlg.m_strVoltage = "500";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dlg.m_strDeviceId = c.deviceId;
        services.now = c.now;
        // Drops the request of the case before, so that the count of one and front() below refer
        // to this handler's own request.
        services.fileRequests.clear();
        (dlg.*c.handler)(); // the operator cancels

        // Ends the test on a mismatch, because calling front() on an empty vector would be
        // undefined behaviour.
        ASSERT_EQ(services.fileRequests.size(), 1u);
        const framework::FileDialogRequest& request = services.fileRequests.front();
        EXPECT_EQ(request.save, c.expected.save);
        EXPECT_EQ(request.defaultExtension, c.expected.defaultExtension);
        EXPECT_EQ(request.initialName, c.expected.initialName);
        EXPECT_EQ(request.filter, c.expected.filter);
        EXPECT_EQ(request.initialDirectory, c.expected.initialDirectory);
        EXPECT_EQ(request.overwritePrompt, c.expected.overwritePrompt);
    }
}

// Cancel has to leave settings, header flag, panel and unsaved mark untouched and must not start a
// restore. A step of 21 with timer 2 stopped is the state in which no restore chain runs.
TEST_F(DataFilesTest, CancelledDialogsChangeNothing) {
    for (const Handler handler :
         {&CKestoDlg::OnButtonSave, &CKestoDlg::OnButtonBackup, &CKestoDlg::OnButtonRestore}) {
        SetSettings(kFilledTexts, 1);
        dlg.m_engine.AppendTestLine("    1,210703,09:05:07,2.500E+09");
        // Read again in each round: the panel is not cleared between the handlers, so it grows by
        // one record every time.
        const std::string testText = dlg.m_strTestText;
        services.fileAnswers.push_back(std::nullopt);
        (dlg.*handler)();
        EXPECT_EQ(Settings(), kFilledTexts);
        EXPECT_EQ(dlg.m_bHeader, 1);
        EXPECT_EQ(dlg.m_strTestText, testText);
        EXPECT_TRUE(dlg.m_bRecordsUnsaved);
        EXPECT_EQ(dlg.m_nRestoreStep, 21);
        EXPECT_FALSE(dlg.IsTimerRunning(2));
    }
    EXPECT_TRUE(services.messages.empty());
    EXPECT_EQ(services.fileRequests.size(), 3u);
}

// The order of the cases matters, because the first one needs the members as the dialog has them
// at start-up and the second one changes them.
TEST_F(DataFilesTest, BackupWritesTheGoldenFiles) {
    const struct {
        const char* name;
        // Called only when its case is reached. If the settings were made while the table is
        // built, the start-up case would already find them filled.
        std::function<void()> arrange;
        std::string bytes;
    } cases[] = {
        {"right after start-up", [] {},
         // twenty empty lines, five to a row, then the flag
         "\r\n\r\n\r\n\r\n\r\n"
         "\r\n\r\n\r\n\r\n\r\n"
         "\r\n\r\n\r\n\r\n\r\n"
         "\r\n\r\n\r\n\r\n\r\n"
         "0\r\n"},
        {"filled", [this] { SetSettings(kFilledTexts, 1); }, kFilledBytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        AnswerFileDialog(dir / "settings.dat");
        dlg.OnButtonBackup();
        EXPECT_EQ(ReadBytes(dir / "settings.dat"), c.bytes);
    }
    EXPECT_TRUE(services.messages.empty());
}

// A round trip: back up the filled settings, replace them all, then restore the same file and look
// at members, controls and the start of the command chain.
TEST_F(DataFilesTest, RestoreGivesBackTheBackedUpSettingsAndStartsTheChain) {
    SetSettings(kFilledTexts, 1);
    AnswerFileDialog(dir / "settings.dat");
    dlg.OnButtonBackup();
    // Replaces each member and the flag and shows the new values, so that the checks below can
    // succeed only through the restore, for the controls as well as for the members.
    SetSettings(std::vector<std::string>(20, "other"), 0);
    dlg.UpdateData(false);

    AnswerFileDialog(dir / "settings.dat");
    dlg.OnButtonRestore();

    EXPECT_EQ(Settings(), kFilledTexts);
    EXPECT_EQ(dlg.m_bHeader, 1);
    EXPECT_EQ(dlg.GetDlgItemText(IDC_COMBO_VOLTAGE), "500");
    EXPECT_EQ(dlg.GetDlgItemText(IDC_COMBO_DOUBLE), "OFF");
    EXPECT_EQ(dlg.GetDlgItemText(IDC_EDIT_UPPER), "10.00");
    EXPECT_EQ(dlg.GetDlgItemText(IDC_EDIT_SHORT_TIME), "0.20");
    EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_CHECK_HEADER), 1);
    // The chain starts at step 0, and from there each tick of timer 2 moves it on by one.
    EXPECT_EQ(dlg.m_nRestoreStep, 0);
    EXPECT_TRUE(dlg.IsTimerRunning(2));
    EXPECT_EQ(dlg.TimerPeriod(2), 300); // one restore command every 300 ms
    EXPECT_TRUE(services.messages.empty());
}

// Lines the file lacks count as empty, and lines after the twenty-first are ignored. The flag is
// read as a number, so "ON" and an empty line give 0, while 5 stays 5 even without a line end
// after it.
TEST_F(DataFilesTest, RestoreReadsWhateverLinesTheFileHas) {
    std::vector<std::string> firstTen(kFilledTexts.begin(), kFilledTexts.begin() + 10);
    // The ten settings without a line in the file are expected as empty texts and not with their
    // old values.
    firstTen.resize(20);
    std::string tenLines;
    for (std::size_t line = 0; line < 10; ++line)
        tenLines += kFilledTexts[line] + "\r\n";
    // Cuts off the flag's line: the 4 stands for the three bytes of "1\r\n" and the closing NUL
    // that sizeof counts in the array.
    const std::string twentyLines = std::string(kFilledBytes).substr(0, sizeof kFilledBytes - 4);
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> texts;
        int header;
    } cases[] = {
        {"CR LF lines", kFilledBytes, kFilledTexts, 1},
        {"LF lines", WithoutCr(kFilledBytes), kFilledTexts, 1},
        {"ten lines", tenLines, firstTen, 0},
        {"empty file", "", std::vector<std::string>(20), 0},
        {"flag ON", twentyLines + "ON\r\n", kFilledTexts, 0},
        {"flag empty", twentyLines + "\r\n", kFilledTexts, 0},
        {"flag 5 without line end", twentyLines + "5", kFilledTexts, 5},
        {"lines after the flag", twentyLines + "1\r\n0\r\nmore\r\n", kFilledTexts, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With "old" in every member and the flag at 1, a setting that the restore skipped would
        // show, even where the expected value is empty or 0.
        SetSettings(std::vector<std::string>(20, "old"), 1);
        // Puts the chain back to rest, so that the running timer and step 0 checked below come
        // from this restore and not from the case before.
        dlg.KillTimer(2);
        dlg.m_nRestoreStep = 21;
        WriteBytes(dir / "settings.dat", c.bytes);
        AnswerFileDialog(dir / "settings.dat");
        dlg.OnButtonRestore();
        EXPECT_EQ(Settings(), c.texts);
        EXPECT_EQ(dlg.m_bHeader, c.header);
        EXPECT_EQ(dlg.m_nRestoreStep, 0);
        EXPECT_TRUE(dlg.IsTimerRunning(2));
    }
    EXPECT_TRUE(services.messages.empty());
}

// A second restore while the first chain is at step 3 must go back to step 0. Going on from step 3
// would leave the instrument with the first settings of one file and the rest of the other.
TEST_F(DataFilesTest, RestoreWhileAChainRunsStartsItOver) {
    WriteBytes(dir / "first.dat", kFilledBytes);
    // One line is a complete file for this purpose: the voltage becomes 1000 and the other
    // settings become empty.
    WriteBytes(dir / "second.dat", "1000\r\n");
    AnswerFileDialog(dir / "first.dat");
    dlg.OnButtonRestore();
    for (int tick = 0; tick < 3; ++tick)
        dlg.OnTimer(2);
    ASSERT_EQ(dlg.m_nRestoreStep, 3);

    AnswerFileDialog(dir / "second.dat");
    dlg.OnButtonRestore();
    EXPECT_EQ(dlg.m_nRestoreStep, 0);
    EXPECT_TRUE(dlg.IsTimerRunning(2));

    dlg.OnTimer(2);
    EXPECT_EQ(dlg.m_nRestoreStep, 1);
    // The test does not connect, so the log is where the command can be seen. The first command of
    // the new chain carries the second file's voltage.
    EXPECT_TRUE(dlg.m_strLog.ends_with(":VOLTAGE 1000\r\n")) << dlg.m_strLog;
}

// A missing file, a directory and a FIFO are each answered with the message, while the chain
// already running keeps its place. The FIFO is the delicate case: opening one for reading normally
// waits for a writer, and none comes here, so a restore that opened it that way would never
// return.
TEST_F(DataFilesTest, AFileThatCannotBeReadRestoresNothing) {
    ::mkfifo((dir / "pipe.dat").c_str(), 0600);
    fs::create_directory(dir / "folder.dat");
    WriteBytes(dir / "running.dat", kFilledBytes);
    AnswerFileDialog(dir / "running.dat");
    dlg.OnButtonRestore();
    dlg.OnTimer(2); // a chain is running

    for (const fs::path& path : {dir / "missing.dat", dir / "folder.dat", dir / "pipe.dat"}) {
        SCOPED_TRACE(path.string());
        services.messages.clear();
        // Differs from the 500 that running.dat has put there, so any write to the member by the
        // failed restore would be noticed.
        dlg.m_strVoltage = "kept";
        AnswerFileDialog(path);
        dlg.OnButtonRestore();
        EXPECT_EQ(services.messages, std::vector<std::string>{"Fail To Restore Setting!"});
        EXPECT_EQ(dlg.m_strVoltage, "kept");
        EXPECT_EQ(dlg.m_strRange, "CUR2MA");
        // Still 1, where the single tick before the loop left it: the failure neither rewinds the
        // chain nor stops its timer.
        EXPECT_EQ(dlg.m_nRestoreStep, 1);
        EXPECT_TRUE(dlg.IsTimerRunning(2));
    }
}

// A file that is not a backup would send its bytes to the instrument as settings: it is refused
// like an unreadable file, before anything changes or goes out, and a running chain goes on.
TEST_F(DataFilesTest, AFileThatIsNotABackupIsRefusedAndNothingIsSent) {
    const std::string twentyLines = std::string(kFilledBytes).substr(0, sizeof kFilledBytes - 4);
    // The fixed seed gives the same 4096 bytes in each run, so the result cannot change from run
    // to run.
    std::mt19937 random(42);
    std::string randomBytes(4096, '\0');
    for (char& byte : randomBytes)
        byte = static_cast<char>(random());
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"NUL in a value", "500\r\nCUR2MA\0\r\n"s},
        {"control bytes", "500\r\n\x1b[2J\r\n"},
        {"DEL", "500\x7f\r\n"},
        {"not UTF-8", "500\r\n\xff\xfe\r\n"},
        {"UTF-8 cut short", "500\r\n\xe4\xb8\r\n"},
        {"a line of 65 bytes", "500\r\n" + std::string(65, '5') + "\r\n"},
        {"one line of a megabyte", std::string(1 << 20, 'A')},
        {"random bytes", randomBytes},
        {"a control byte in the flag's line", twentyLines + "1\x04\r\n"},
    };
    Connect();
    dlg.m_nReadbackStep = 30; // the read-back chain is over
    WriteBytes(dir / "running.dat", kFilledBytes);
    AnswerFileDialog(dir / "running.dat");
    dlg.OnButtonRestore();
    dlg.OnTimer(2);
    // The command with its CR LF is 14 bytes long. Taking it off the wire here lets the loop
    // expect an empty wire after each refused file.
    ASSERT_EQ(Wire(14), ":VOLTAGE 500\r\n");

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        services.messages.clear();
        WriteBytes(dir / "other.dat", c.bytes);
        AnswerFileDialog(dir / "other.dat");
        dlg.OnButtonRestore();
        EXPECT_EQ(services.messages, std::vector<std::string>{"Fail To Restore Setting!"});
        EXPECT_EQ(Settings(), kFilledTexts);
        EXPECT_EQ(dlg.m_bHeader, 1);
        EXPECT_EQ(dlg.GetDlgItemText(IDC_COMBO_VOLTAGE), "500");
        EXPECT_EQ(dlg.m_nRestoreStep, 1);
        EXPECT_TRUE(dlg.IsTimerRunning(2));
        EXPECT_EQ(WireNow(), "");
    }
    // The running chain goes on where it was, with the settings of its own file.
    dlg.OnTimer(2);
    // The second command of running.dat, 15 bytes with its CR LF, shows that none of the refused
    // files replaced the settings or moved the step.
    EXPECT_EQ(Wire(15), ":RANGE CUR2MA\r\n");
}

// What a backup can hold restores exactly, goes out as it stands (upper-cased by the sender),
// and backs up to the very same bytes.
TEST_F(DataFilesTest, EveryKindOfBackupRestoresAndBacksUpByteForByte) {
    // Gives 63 bytes, as each character takes three. One more would make 66 and pass the limit of
    // 64 bytes for a line.
    std::string chinese;
    for (int character = 0; character < 21; ++character)
        chinese += "\xe4\xb8\xad";
    // Covers a text of exactly 64 bytes, mixed case, a tab, a CR inside a text, an empty text, a
    // trailing blank and a four-byte UTF-8 character. The members keep the case as written; only
    // the command sent is upper-cased.
    const std::vector<std::string> texts = {std::string(64, 'v'),
                                            "cur2ma",
                                            "\tdar",
                                            "Continue",
                                            "PASS\rFAIL",
                                            chinese,
                                            "",
                                            "on ",
                                            "type1",
                                            "OFF",
                                            "OFF",
                                            "trigger",
                                            "fast",
                                            "ON",
                                            "each",
                                            "1.0e3",
                                            "0.50",
                                            "60.00",
                                            "1.00",
                                            "\xf0\x9f\x98\x80"};
    std::string bytes;
    for (const std::string& text : texts)
        bytes += text + "\r\n";
    bytes += "1\r\n";
    ASSERT_EQ(texts.size(), 20u);

    Connect();
    dlg.m_nReadbackStep = 30;
    WriteBytes(dir / "kinds.dat", bytes);
    AnswerFileDialog(dir / "kinds.dat");
    dlg.OnButtonRestore();
    EXPECT_TRUE(services.messages.empty());
    EXPECT_EQ(Settings(), texts);
    EXPECT_EQ(dlg.m_bHeader, 1);
    dlg.OnTimer(2);
    // Nine bytes of ":VOLTAGE ", 64 of text and two for CR LF make 75.
    EXPECT_EQ(Wire(75), ":VOLTAGE " + std::string(64, 'V') + "\r\n");
    dlg.OnTimer(2);
    EXPECT_EQ(Wire(15), ":RANGE CUR2MA\r\n");

    AnswerFileDialog(dir / "again.dat");
    dlg.OnButtonBackup();
    // For the bytes to agree, the CR in "PASS\rFAIL" must neither end a line when read nor gain an
    // LF when written.
    EXPECT_EQ(ReadBytes(dir / "again.dat"), bytes);
}

// A save and a backup that fail: the message of each, and nothing lost or left behind.
struct WriteCommand {
    // Also becomes part of the generated test name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    Handler handler;
    const char* message;
};

// GoogleTest finds this function through the argument's namespace and prints the name in its
// reports instead of the raw bytes of the struct.
void PrintTo(const WriteCommand& command, std::ostream* out) {
    *out << command.name;
}

// Takes the parameter through WithParamInterface and not TestWithParam, since the base fixture
// already brings in ::testing::Test.
class FailedWriteTest : public DataFilesTest, public ::testing::WithParamInterface<WriteCommand> {
protected:
    // The record added after the base's set-up raises m_bRecordsUnsaved, which a failed save or
    // backup must leave raised.
    void SetUp() override {
        DataFilesTest::SetUp();
        dlg.m_engine.AppendTestLine("    1,210703,09:05:07,2.500E+09");
    }
    void Run() { (dlg.*GetParam().handler)(); }
    // A list of one, to compare with all messages shown: a second message would fail the test just
    // as a missing one would.
    std::vector<std::string> Message() const { return {GetParam().message}; }
};

// Since "plain" is a regular file, no path can lead through it and the open fails. The file itself
// must keep its content.
TEST_P(FailedWriteTest, ADirectoryPathThroughARegularFileIsReported) {
    WriteBytes(dir / "plain", "kept");
    AnswerFileDialog(dir / "plain" / "file");
    Run();
    EXPECT_EQ(services.messages, Message());
    EXPECT_EQ(ReadBytes(dir / "plain"), "kept");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"plain"});
    EXPECT_TRUE(dlg.m_bRecordsUnsaved);
}

// The scratch directory has to stay empty, which rules out both a newly made directory and a
// leftover helper file.
TEST_P(FailedWriteTest, AMissingDirectoryIsReportedAndNotMade) {
    AnswerFileDialog(dir / "missing" / "file");
    Run();
    EXPECT_EQ(services.messages, Message());
    EXPECT_TRUE(dir.Names().empty());
}

// On Linux every write to /dev/full fails for lack of space. With buffered output the error may
// appear only at the flush or close, so it has to be noticed there too.
TEST_P(FailedWriteTest, AFullDeviceIsReported) {
    AnswerFileDialog("/dev/full");
    Run();
    EXPECT_EQ(services.messages, Message());
    EXPECT_TRUE(dlg.m_bRecordsUnsaved);
}

// The new content is longer than the limit of 4 bytes: 34 bytes for the save with its one record,
// 43 for the backup of empty settings. The write therefore breaks off midway, and the old file
// must survive with no partial file beside it.
TEST_P(FailedWriteTest, AWriteCutShortLeavesThePreviousFileAsItWas) {
    WriteBytes(dir / "file", "previous\r\n");
    AnswerFileDialog(dir / "file");
    {
        // Lives only in this block, so the limit is lifted before the checks run and anything else
        // is written.
        const FileSizeLimit diskFull(4);
        Run();
    }
    EXPECT_EQ(services.messages, Message());
    EXPECT_EQ(ReadBytes(dir / "file"), "previous\r\n");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"file"});
    EXPECT_TRUE(dlg.m_bRecordsUnsaved);
}

// Runs each TEST_P above once for the save and once for the backup, each with the message it has
// to show.
INSTANTIATE_TEST_SUITE_P(
    Files, FailedWriteTest,
    ::testing::Values(WriteCommand{"Save", &CKestoDlg::OnButtonSave, "Fail To Save File!"},
                      WriteCommand{"Backup", &CKestoDlg::OnButtonBackup,
                                   "Fail To Backup Setting!"}),
    [](const ::testing::TestParamInfo<WriteCommand>& info) { return info.param.name; });

} // namespace
