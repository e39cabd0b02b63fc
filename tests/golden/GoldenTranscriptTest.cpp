// Golden transcripts of the window: whole sessions of an operator with the instrument, each
// played step by step against the simulated instrument (see GoldenBench.h) and compared with the
// transcript recorded from the window's code under tests/golden/expected/<scenario>.txt.
//
// A transcript holds the timeline (every line the instrument received and sent, with the 100 ms
// step at which it went, the operator's actions, the window's timers, message boxes and file
// dialogs), the Test and log panels' text, the window's fields, the disabled controls and the
// bytes of every file written. Bytes are escaped (\r, \n, \xHH), so that the files stay readable
// and a difference shows in a diff.
//
// The scenarios work the window only as an operator and its timers do: its handlers, the members
// bound to its controls, and OnTimer. A change of behaviour shows as a failing scenario with the
// lines that differ. When a change is meant, record the transcripts anew and review the diff:
//
//     KESTO_GOLDEN_UPDATE=1 ctest --test-dir build -R Golden
//
// which writes every scenario's file instead of comparing it.
#include "golden/GoldenBench.h"
#include "golden/TranscriptText.h"
#include "ui/ControlIds.h"

#include <QComboBox>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <ostream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

using Handler = void (CKestoDlg::*)();

// The read-back after OPEN asks 22 questions, one per tick; a few steps more see it finish.
constexpr int kReadBackSteps = 30;
constexpr int kStepsPerSecond = 10;

// ---------------------------------------------------------------- operator actions

void OpenAndReadBack(GoldenBench& b) {
    b.Act("pick the port, press OPEN", [&] {
        b.dlg.m_strPort = b.LinePath();
        b.dlg.OnButtonOpen();
    });
    b.Run(kReadBackSteps);
}

// Picks an item from a choice's list; the combo then announces the pick to its handler.
void Pick(GoldenBench& b, const char* name, int combo, Handler handler, const std::string& item) {
    b.Act("pick " + item + " in " + name, [&] {
        const int index =
            b.dlg.Item<QComboBox>(combo)->findText(QString::fromStdString(item), Qt::MatchExactly);
        ASSERT_GE(index, 0) << item << " is not in the list of " << name;
        b.dlg.ComboSetCurSel(combo, index);
        (b.dlg.*handler)();
    });
}

// Types into a box, which announces the change to its handler.
void Type(CKestoDlg& dlg, int box, Handler changed, const std::string& text) {
    dlg.SetDlgItemText(box, text);
    (dlg.*changed)();
}

void SetInterval(GoldenBench& b, int seconds) {
    b.Act("type " + std::to_string(seconds) + " in Interval", [&] {
        Type(b.dlg, IDC_EDIT_INTERVAL, &CKestoDlg::OnChangeEditInterval, std::to_string(seconds));
    });
}

void Press(GoldenBench& b, const std::string& label, Handler handler) {
    b.Act(label, [&] { (b.dlg.*handler)(); });
}

// START, and the step whose tick reads the state asked first and sends the start command: what
// follows is timed from the start command, as the operator's next action.
void PressStart(GoldenBench& b) {
    Press(b, "press START", &CKestoDlg::OnButtonStart);
    b.Run(1);
}

// A run of `seconds`, then STOP and the steps the instrument takes to discharge and report the
// end of the run.
void RunThenStop(GoldenBench& b, int seconds) {
    PressStart(b);
    b.Run(seconds * kStepsPerSecond);
    Press(b, "press STOP", &CKestoDlg::OnButtonStop);
    b.Run(3 * kStepsPerSecond);
}

void PollingRun(GoldenBench& b, int interval, int seconds) {
    OpenAndReadBack(b);
    SetInterval(b, interval);
    Press(b, "tick Interval Enable", &CKestoDlg::OnCheckIntervalEnable);
    RunThenStop(b, seconds);
}

// ---------------------------------------------------------------- scenarios

void PlayOpen(GoldenBench& b) {
    OpenAndReadBack(b);
}

void PlayChoices(GoldenBench& b) {
    const struct {
        const char* name;
        int combo;
        Handler handler;
        const char* item;
    } picks[] = {
        {"Voltage", IDC_COMBO_VOLTAGE, &CKestoDlg::OnSelendokComboVoltage, "250"},
        {"Range", IDC_COMBO_RANGE, &CKestoDlg::OnSelendokComboRange, "CUR200UA"},
        {"DAR/PI/IRT", IDC_COMBO_DAR_PI_IRT, &CKestoDlg::OnSelendokComboDarPiIrt, "IRT"},
        {"Measure mode", IDC_COMBO_MEA_MODE, &CKestoDlg::OnSelendokComboMeaMode, "PASSSTOP"},
        {"Alarm mode", IDC_COMBO_ALARM_MODE, &CKestoDlg::OnSelendokComboAlarmMode, "FAIL"},
        {"Data out", IDC_COMBO_DATA_OUT, &CKestoDlg::OnSelendokComboDataOut, "TYPE1"},
        {"Speed", IDC_COMBO_SPEED, &CKestoDlg::OnSelendokComboSpeed, "FAST"},
        {"Analog", IDC_COMBO_ANALOG, &CKestoDlg::OnSelendokComboAnalog, "EACH"},
        {"Ex test", IDC_COMBO_EX_TEST, &CKestoDlg::OnSelendokComboExTest, "FAST"},
        {"Inter lock", IDC_COMBO_INTER_LOCK, &CKestoDlg::OnSelendokComboInterLock, "ON"},
        {"Key beep", IDC_COMBO_KEY_BEEP, &CKestoDlg::OnSelendokComboKeyBeep, "OFF"},
        {"Key lock", IDC_COMBO_KEY_LOCK, &CKestoDlg::OnSelendokComboKeyLock, "ON"},
        {"Short", IDC_COMBO_SHORT, &CKestoDlg::OnSelendokComboShort, "ON"},
        {"Switch mode", IDC_COMBO_SW_MODE, &CKestoDlg::OnSelendokComboSwMode, "TRIGGER"},
        {"Double", IDC_COMBO_DOUBLE, &CKestoDlg::OnSelendokComboDouble, "ON"},
    };
    OpenAndReadBack(b);
    for (const auto& pick : picks) {
        Pick(b, pick.name, pick.combo, pick.handler, pick.item);
        b.Run(1);
    }
    b.Run(5);
}

void PlaySetButtons(GoldenBench& b) {
    const struct {
        const char* name;
        int box;
        Handler changed;
        Handler set;
        const char* inRange;
        const char* overRange;
    } boxes[] = {
        {"Upper", IDC_EDIT_UPPER, &CKestoDlg::OnChangeEditUpper, &CKestoDlg::OnButtonUset, "12.5",
         "100000.5"},
        {"Lower", IDC_EDIT_LOWER, &CKestoDlg::OnChangeEditLower, &CKestoDlg::OnButtonLset, "3.25",
         "100001"},
        {"Measure time", IDC_EDIT_MEASURE_TIME, &CKestoDlg::OnChangeEditMeasureTime,
         &CKestoDlg::OnButtonMset, "30.5", "1000"},
        {"Delay time", IDC_EDIT_DELAY_TIME, &CKestoDlg::OnChangeEditDelayTime,
         &CKestoDlg::OnButtonDset, "2", "999.5"},
        {"Short time", IDC_EDIT_SHORT_TIME, &CKestoDlg::OnChangeEditShortTime,
         &CKestoDlg::OnButtonSset, "0.5", "1.01"},
    };
    OpenAndReadBack(b);
    for (const auto& box : boxes) {
        for (const char* text : {box.inRange, "0", box.overRange}) {
            b.Act(std::string("type ") + text + " in " + box.name + ", press its SET", [&] {
                Type(b.dlg, box.box, box.changed, text);
                (b.dlg.*box.set)();
            });
            b.Run(1);
        }
    }
    b.Run(5);
}

void PlayRunInterval1(GoldenBench& b) {
    PollingRun(b, 1, 5);
}

void PlayRunInterval3(GoldenBench& b) {
    PollingRun(b, 3, 10);
}

void PlayRunPollingOff(GoldenBench& b) {
    OpenAndReadBack(b);
    // Without polling the instrument sends its results unasked.
    Pick(b, "Data out", IDC_COMBO_DATA_OUT, &CKestoDlg::OnSelendokComboDataOut, "TYPE1");
    b.Run(1);
    RunThenStop(b, 5);
}

void PlayRestore(GoldenBench& b) {
    OpenAndReadBack(b);
    // Every setting other than the instrument's own, the limits in both forms a restore sends.
    const fs::path backup = b.InputFile("settings.dat");
    std::ofstream(backup, std::ios::binary)
        << "250\r\nCUR20UA\r\nPI\r\nFAILSTOP\r\nEND\r\nFAST\r\nON\r\nOFF\r\nOFF\r\nON\r\nON\r\n"
           "TRIGGER\r\nFAST\r\nON\r\nEACH\r\n200.00\r\n0.00\r\n120.00\r\n2.50\r\n0.30\r\n1\r\n";
    b.services.fileAnswers.push_back(backup.string());
    Press(b, "press RESTORE, answer settings.dat", &CKestoDlg::OnButtonRestore);
    const std::string end = "Restore Parameters End!";
    const bool ended = b.RunUntil(
        [&] {
            return std::find(b.services.messages.begin(), b.services.messages.end(), end) !=
                   b.services.messages.end();
        },
        100);
    EXPECT_TRUE(ended) << "the restore chain never ended";
    b.Run(5);
}

void PlayBackupAndSave(GoldenBench& b) {
    OpenAndReadBack(b);
    b.services.fileAnswers.push_back((b.FilesFolder() / "backup.dat").string());
    Press(b, "press BACKUP, answer backup.dat", &CKestoDlg::OnButtonBackup);
    b.Run(1);
    SetInterval(b, 1);
    Press(b, "tick Interval Enable", &CKestoDlg::OnCheckIntervalEnable);
    RunThenStop(b, 3);
    b.services.fileAnswers.push_back((b.FilesFolder() / "records.txt").string());
    Press(b, "press SAVE, answer records.txt", &CKestoDlg::OnButtonSave);
    b.Run(1);
}

void PlayOpenOnly(GoldenBench& b) {
    b.Act("pick the port, press OPEN", [&] {
        b.dlg.m_strPort = b.LinePath();
        b.dlg.OnButtonOpen();
    });
    b.Run(10);
}

void PlayLineLostAndBack(GoldenBench& b) {
    OpenAndReadBack(b);
    SetInterval(b, 1);
    Press(b, "tick Interval Enable", &CKestoDlg::OnCheckIntervalEnable);
    PressStart(b);
    b.Run(35);
    b.LoseLine();
    b.Run(10);
    b.ReplugLine();
    b.Run(40);
}

void PlayOperatorCommands(GoldenBench& b) {
    const struct {
        int send;
        int receive;
        const char* command;
    } rows[] = {
        {1, 1, ":volt?"},  {0, 1, ":RANGE?"}, {1, 0, ":MTIMER?"},
        {0, 0, ":SPEED?"}, {1, 1, "*IDN?"},   {1, 1, ":VOLTAGE 750"},
    };
    OpenAndReadBack(b);
    for (const auto& row : rows) {
        if (b.dlg.m_bSend != row.send)
            Press(b, std::string("click Send (log sent: ") + (row.send ? "on" : "off") + ")",
                  &CKestoDlg::OnCheckSend);
        if (b.dlg.m_bReceive != row.receive)
            Press(b,
                  std::string("click Receive (log received: ") + (row.receive ? "on" : "off") + ")",
                  &CKestoDlg::OnCheckReceive);
        b.Act(std::string("type ") + row.command + " in the command box, press SEND", [&] {
            b.dlg.SetDlgItemText(IDC_COMBO_COMMAND, row.command);
            b.dlg.OnButtonSend();
        });
        b.Run(3);
    }
}

struct Scenario {
    const char* name;
    const char* about;
    sim::Faults faults;
    void (*play)(GoldenBench&);
};

// Test names and failures name the scenario rather than dump its bytes.
void PrintTo(const Scenario& scenario, std::ostream* os) {
    *os << scenario.name;
}

sim::Faults WellBehaved() {
    return {};
}

sim::Faults With(bool sim::Faults::*fault) {
    sim::Faults faults;
    faults.*fault = true;
    return faults;
}

const Scenario kScenarios[] = {
    {"open_readback", "OPEN, the identity and every setting read back", WellBehaved(), PlayOpen},
    {"choices", "each of the fifteen choices picked", WellBehaved(), PlayChoices},
    {"set_buttons", "each SET button with a value in range, zero and one over range", WellBehaved(),
     PlaySetButtons},
    {"run_interval_1", "a run polled every second, ended by STOP", WellBehaved(), PlayRunInterval1},
    {"run_interval_3", "a run polled every third second, ended by STOP", WellBehaved(),
     PlayRunInterval3},
    {"run_polling_off", "a run without polling, the instrument sending its results, ended by STOP",
     With(&sim::Faults::dataOut), PlayRunPollingOff},
    {"restore", "RESTORE from a backup file, the whole chain to its end", WellBehaved(),
     PlayRestore},
    {"backup_and_save", "BACKUP of the settings read back, a run, and SAVE of its records",
     WellBehaved(), PlayBackupAndSave},
    {"refused_identity", "OPEN on an instrument of another maker",
     With(&sim::Faults::wrongIdentity), PlayOpenOnly},
    {"silent_line", "OPEN on a line that never answers", With(&sim::Faults::silent), PlayOpenOnly},
    {"line_lost_and_back", "the line lost during a run, and the instrument plugged in again",
     WellBehaved(), PlayLineLostAndBack},
    {"operator_commands", "commands typed in the command box, with each of the log's options",
     WellBehaved(), PlayOperatorCommands},
};

std::string ReadText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

bool Updating() {
    const char* update = std::getenv("KESTO_GOLDEN_UPDATE");
    return update && std::string(update) == "1";
}

class GoldenTranscript : public ::testing::TestWithParam<Scenario> {};

TEST_P(GoldenTranscript, MatchesTheRecordedOne) {
    const Scenario& scenario = GetParam();
    sim::SimConfig config;
    config.faults = scenario.faults;
    GoldenBench bench(config);
    scenario.play(bench);
    const std::string actual = bench.Transcript(scenario.name, scenario.about);

    const fs::path expectedFile =
        fs::path(KESTO_GOLDEN_DIR) / (std::string(scenario.name) + ".txt");
    if (Updating()) {
        fs::create_directories(expectedFile.parent_path());
        std::ofstream(expectedFile, std::ios::binary) << actual;
        std::cout << "recorded " << expectedFile.string() << "\n";
        return;
    }
    ASSERT_TRUE(fs::exists(expectedFile))
        << expectedFile.string() << " is missing; KESTO_GOLDEN_UPDATE=1 records it";
    const std::string expected = ReadText(expectedFile);
    EXPECT_TRUE(expected == actual) << "the session differs from " << expectedFile.string() << ":\n"
                                    << LineDiff(expected, actual);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, GoldenTranscript, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
