/*
 * Plays a session of the window against a simulated instrument on a stepped clock and turns it
 * into text that can be compared with a recorded one. Step moves m_step and the fake clocks,
 * delivers the instrument's due output and then ticks the due timers, while Act does an operator
 * action between steps. Both finish in AfterEvent, which hands what the window wrote to the
 * simulator and notes message boxes, file dialogs and timer changes in m_timeline. Transcript
 * renders that timeline with the window's final state and files, replacing parts that differ
 * between runs by fixed words.
 */
#include "golden/GoldenBench.h"

#include "engine/RunJournal.h"
#include "golden/TranscriptText.h"
#include "ui/ControlIds.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Written behind whatever the window wrote, by the bench itself; the far end reads up to it, so
// that it takes exactly the bytes of one tick or action without waiting for the line to go quiet.
// The window never writes these bytes.
constexpr std::string_view kEndMark = "\x1e\x1f";

// 2021-07-03 09:05:07 UTC, FakeServices' own moment.
constexpr std::time_t kStartSeconds = 1625303107;

// The order here is the order in which timers due at the same step tick. An id missing from this
// list gets neither ticks nor timeline entries, so a new window timer has to be added.
constexpr int kTimerIds[] = {CKestoDlg::kReceiveTimer, CKestoDlg::kRestoreTimer,
                             CKestoDlg::kReconnectTimer};

// Pairs the name printed in the transcript with a pointer to member, so that WindowFields can read
// each box's text in one loop.
struct TextField {
    const char* name;
    std::string CKestoDlg::*member;
};

// The members bound to the window's boxes, which the operator reads.
const TextField kTextFields[] = {
    {"m_strInformation", &CKestoDlg::m_strInformation},
    {"m_strState", &CKestoDlg::m_strState},
    {"m_strElapsed", &CKestoDlg::m_strElapsed},
    {"m_strVMonitor", &CKestoDlg::m_strVMonitor},
    {"m_strVoltage", &CKestoDlg::m_strVoltage},
    {"m_strRange", &CKestoDlg::m_strRange},
    {"m_strDarPiIrt", &CKestoDlg::m_strDarPiIrt},
    {"m_strMeaMode", &CKestoDlg::m_strMeaMode},
    {"m_strAlarmMode", &CKestoDlg::m_strAlarmMode},
    {"m_strDataOut", &CKestoDlg::m_strDataOut},
    {"m_strSpeed", &CKestoDlg::m_strSpeed},
    {"m_strShort", &CKestoDlg::m_strShort},
    {"m_strKeyBeep", &CKestoDlg::m_strKeyBeep},
    {"m_strKeyLock", &CKestoDlg::m_strKeyLock},
    {"m_strDouble", &CKestoDlg::m_strDouble},
    {"m_strSwMode", &CKestoDlg::m_strSwMode},
    {"m_strExTest", &CKestoDlg::m_strExTest},
    {"m_strInterLock", &CKestoDlg::m_strInterLock},
    {"m_strAnalog", &CKestoDlg::m_strAnalog},
    {"m_strUpper", &CKestoDlg::m_strUpper},
    {"m_strLower", &CKestoDlg::m_strLower},
    {"m_strMeasureTime", &CKestoDlg::m_strMeasureTime},
    {"m_strDelayTime", &CKestoDlg::m_strDelayTime},
    {"m_strShortTime", &CKestoDlg::m_strShortTime},
    {"m_strCommand", &CKestoDlg::m_strCommand},
    {"m_strRate", &CKestoDlg::m_strRate},
    {"m_strPort", &CKestoDlg::m_strPort},
};

struct FlagField {
    const char* name;
    int CKestoDlg::*member;
};

// Printed as plain integers, so m_nInterval shows its number beside the 0 or 1 of a flag. Rows
// print in table order: adding or moving one changes the recorded transcripts.
const FlagField kFlagFields[] = {
    {"m_bHeader", &CKestoDlg::m_bHeader},     {"m_bIntervalEnable", &CKestoDlg::m_bIntervalEnable},
    {"m_nInterval", &CKestoDlg::m_nInterval}, {"m_bSend", &CKestoDlg::m_bSend},
    {"m_bReceive", &CKestoDlg::m_bReceive},
};

// The name is what the transcript prints and the id is what the window is asked about; renaming a
// row changes the transcripts in which that control is disabled.
struct Control {
    const char* name;
    int id;
};

// The controls the operator works; which of them are disabled is part of the window's state.
const Control kControls[] = {
    {"Port", IDC_COMBO_PORT},
    {"Rate", IDC_COMBO_RATE},
    {"OPEN", IDC_BUTTON_OPEN},
    {"CLOSE", IDC_BUTTON_CLOSE},
    {"Voltage", IDC_COMBO_VOLTAGE},
    {"Range", IDC_COMBO_RANGE},
    {"DAR/PI/IRT", IDC_COMBO_DAR_PI_IRT},
    {"Measure mode", IDC_COMBO_MEA_MODE},
    {"Alarm mode", IDC_COMBO_ALARM_MODE},
    {"Data out", IDC_COMBO_DATA_OUT},
    {"Speed", IDC_COMBO_SPEED},
    {"Analog", IDC_COMBO_ANALOG},
    {"Ex test", IDC_COMBO_EX_TEST},
    {"Inter lock", IDC_COMBO_INTER_LOCK},
    {"Key beep", IDC_COMBO_KEY_BEEP},
    {"Key lock", IDC_COMBO_KEY_LOCK},
    {"Short", IDC_COMBO_SHORT},
    {"Switch mode", IDC_COMBO_SW_MODE},
    {"Double", IDC_COMBO_DOUBLE},
    {"Upper", IDC_EDIT_UPPER},
    {"Upper arrows", IDC_SPIN_UPPER},
    {"Upper SET", IDC_BUTTON_USET},
    {"Lower", IDC_EDIT_LOWER},
    {"Lower arrows", IDC_SPIN_LOWER},
    {"Lower SET", IDC_BUTTON_LSET},
    {"Measure time", IDC_EDIT_MEASURE_TIME},
    {"Measure time arrows", IDC_SPIN_MEASURE_TIME},
    {"Measure time SET", IDC_BUTTON_MSET},
    {"Delay time", IDC_EDIT_DELAY_TIME},
    {"Delay time arrows", IDC_SPIN_DELAY_TIME},
    {"Delay time SET", IDC_BUTTON_DSET},
    {"Short time", IDC_EDIT_SHORT_TIME},
    {"Short time arrows", IDC_SPIN_SHORT_TIME},
    {"Short time SET", IDC_BUTTON_SSET},
    {"Interval", IDC_EDIT_INTERVAL},
    {"Interval arrows", IDC_SPIN_INTERVAL},
    {"Interval enable", IDC_CHECK_INTERVAL_ENABLE},
    {"START", IDC_BUTTON_START},
    {"STOP", IDC_BUTTON_STOP},
    {"SAVE", IDC_BUTTON_SAVE},
    {"CLEAR", IDC_BUTTON_CLEAR},
    {"BACKUP", IDC_BUTTON_BACKUP},
    {"RESTORE", IDC_BUTTON_RESTORE},
    {"Command", IDC_COMBO_COMMAND},
    {"SEND", IDC_BUTTON_SEND},
    {"Header", IDC_CHECK_HEADER},
    {"Send", IDC_CHECK_SEND},
    {"Receive", IDC_CHECK_RECEIVE},
    {"Clear log", IDC_BUTTON_CLEAR_LOG},
    {"Panel", IDC_BUTTON_PANEL},
};

// Binary mode keeps \r\n as it is on disk. A file that cannot be opened gives an empty string, the
// same as an empty file.
std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// The folder the file dialogs open in by default: the running program's.
std::string ProgramFolder() {
    // The link is read without throwing: a failure gives an empty string, which FileDialogs checks
    // for. The trailing slash matters because the folder is compared there as exact text.
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.parent_path().string() + "/";
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    // An empty text is found at every position, so the loop would go on inserting without end.
    // After each replacement the search resumes behind the inserted text, so a replacement that
    // contains the searched text is not replaced again: "a" to "aa" turns "aba" into "aabaa".
    if (from.empty())
        return;
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

// Relies on pty being declared before probe, so that the slave's path exists when it is opened. If
// this throws, the destructor does not run, but pty is still cleaned up as a finished member.
GoldenBench::Line::Line()
    // Opened before the window takes the line, which may keep others from opening it after.
    : probe(::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
    if (probe < 0)
        throw std::runtime_error("cannot open the line's slave side");
}

// The body runs before the members are destroyed, so the probe is closed while pty still exists.
GoldenBench::Line::~Line() {
    ::close(probe);
}

GoldenBench::GoldenBench(const sim::SimConfig& config) : m_sim(config) {
    // Journal names and record times are local times: the same zone everywhere.
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    // Clocks, folders and line are ready before Create, so whatever the window does while being
    // created already meets the session's time and journal folder. WatchTimers comes last to
    // record the timers Create started, with start step 0: one of 100 ms first ticks in step 1.
    SetClocks();
    fs::create_directories(FilesFolder());
    m_line = std::make_unique<Line>();
    fs::create_symlink(m_line->pty.slavePath(), LinePath());
    dlg.m_pRuns->SetJournalFolder((FilesFolder() / "runs").string());
    dlg.Create();
    WatchTimers();
}

// Members go in reverse order of declaration: the window first, then its line, the simulator, the
// services and last the temp folder. Moving a member in the header changes this.
GoldenBench::~GoldenBench() = default;

std::string GoldenBench::LinePath() const {
    // The link keeps one name while the pseudo-terminal behind it is replaced by ReplugLine.
    return (m_dir.path() / "ttyGolden").string();
}

fs::path GoldenBench::FilesFolder() const {
    return m_dir.path() / "files";
}

fs::path GoldenBench::InputFile(const std::string& name) const {
    return m_dir.path() / name;
}

// Derives every clock from m_step, so they cannot drift apart. The calendar time drops the part of
// a second: at step 12, 1200 ms have passed, monotonic is 1.2 s and the calendar shows 09:05:08,
// as it does for steps 10 to 19.
void GoldenBench::SetClocks() {
    const auto sinceStart = std::chrono::duration_cast<std::chrono::nanoseconds>(Now());
    services.monotonic = sinceStart;
    services.wallClock =
        std::chrono::system_clock::time_point(std::chrono::seconds(kStartSeconds)) +
        std::chrono::duration_cast<std::chrono::system_clock::duration>(Now());
    const std::time_t seconds = kStartSeconds + Now().count() / 1000;
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    // std::tm counts years from 1900 and months from 0, hence the two additions.
    services.now = {utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                    utc.tm_hour,        utc.tm_min,     utc.tm_sec};
}

// The label is noted first, so that it stands above the bytes and timer changes the action causes.
// The step does not advance, so these carry the number of the step last played.
void GoldenBench::Act(const std::string& label, const std::function<void()>& action) {
    Note('*', label);
    action();
    AfterEvent();
}

void GoldenBench::Run(int steps) {
    for (int n = 0; n < steps; ++n)
        Step();
}

// The condition is tested before each step, so one that already holds takes no step, and once more
// at the end, so one that comes true in the last step counts. It may be called again after it has
// held and should not change anything itself.
bool GoldenBench::RunUntil(const std::function<bool()>& done, int most) {
    for (int n = 0; n < most && !done(); ++n)
        Step();
    return done();
}

void GoldenBench::Step() {
    ++m_step;
    SetClocks();
    // Taken even while there is no line: output due then is noted as lost and not delivered to a
    // later line.
    const std::string due = m_sim.TakeDue(Now());
    if (!due.empty() && m_line) {
        NoteBytes('<', due);
        m_line->pty.deliver(due);
    } else if (!due.empty()) {
        NoteBytes('<', due, "   (no line: lost)");
    }
    for (const int id : kTimerIds) {
        // Looked up afresh for each id, because the AfterEvent of an earlier tick may have added
        // or erased entries.
        const auto timer = m_timers.find(id);
        // A timer started at this very step, or stopped by an earlier tick of it, does not tick.
        if (timer == m_timers.end() || timer->second.startStep >= m_step || !dlg.IsTimerRunning(id))
            continue;
        // Ticks fall on whole multiples of the period since the start: a 300 ms timer started at
        // step 5 has 300 ms behind it at step 8 and ticks there, then at step 11. A period that is
        // no multiple of 100 ms ticks only where a step meets one of its multiples.
        const long long elapsedMs = (m_step - timer->second.startStep) * kStep.count();
        if (timer->second.periodMs <= 0 || elapsedMs % timer->second.periodMs != 0)
            continue;
        if (id != CKestoDlg::kReceiveTimer) // timer 1 ticks every step; the others are noted
            Note('~', "timer " + std::to_string(id) + " ticks");
        dlg.OnTimer(id);
        // Done after each tick, not once for all, so that written bytes stand in the timeline
        // under the tick that caused them.
        AfterEvent();
    }
    // What the event loop does besides the timers: work posted to it runs.
    QCoreApplication::sendPostedEvents();
    AfterEvent();
}

void GoldenBench::LoseLine() {
    Note('*', "the far end goes away, and the line's name with it");
    // With m_line empty, TakeWritten returns nothing and Step notes due output as lost. What the
    // window makes of it shows from the next step on, as no AfterEvent runs here.
    m_line.reset();
    // Removes the link itself, not what it points to.
    fs::remove(LinePath());
}

// Needs LoseLine before it: creating the link throws if the old one is still there.
void GoldenBench::ReplugLine() {
    Note('*', "the instrument is plugged in again under the same name");
    m_line = std::make_unique<Line>();
    fs::create_symlink(m_line->pty.slavePath(), LinePath());
}

// The instrument's answers are fetched only in Step, so a reply to what is handed over here
// reaches the window at the next step at the earliest.
void GoldenBench::AfterEvent() {
    const std::string written = TakeWritten();
    if (!written.empty()) {
        NoteBytes('>', written);
        m_sim.Receive(written, Now());
    }
    // The two counters remember how far each list has been noted, which works as long as the lists
    // only grow. Dialog numbers start at 1, matching those in FileDialogs.
    for (; m_messagesSeen < services.messages.size(); ++m_messagesSeen)
        Note('!', "message box: " + services.messages[m_messagesSeen]);
    for (; m_dialogsSeen < services.fileRequests.size(); ++m_dialogsSeen)
        Note('?', "file dialog " + std::to_string(m_dialogsSeen + 1));
    WatchTimers();
}

// The mark goes in through the same slave side the window writes to, so it arrives behind the
// window's bytes. Reading stops when the collected bytes end with it, and it is then cut off:
// "A\n" plus the two mark bytes is resized from 4 to 2.
std::string GoldenBench::TakeWritten() {
    if (!m_line)
        return {};
    // The probe does not block and may accept part of the mark, so the rest is offered again; an
    // error or no progress throws.
    for (std::string_view mark = kEndMark; !mark.empty();) {
        const ssize_t written = ::write(m_line->probe, mark.data(), mark.size());
        if (written <= 0)
            throw std::runtime_error("cannot mark the end of what the window wrote");
        mark.remove_prefix(static_cast<std::size_t>(written));
    }
    std::string bytes;
    while (!bytes.ends_with(kEndMark)) {
        const std::string more = m_line->pty.receive(1);
        if (more.empty())
            throw std::runtime_error("the line did not bring back the end mark");
        bytes += more + m_line->pty.receiveWaiting();
    }
    bytes.resize(bytes.size() - kEndMark.size());
    return bytes;
}

// Compares the window's timers with the recorded ones. A changed period counts as a new start: 500
// ms set at step 40 ticks at 45 and 50, whatever the old period was.
void GoldenBench::WatchTimers() {
    for (const int id : kTimerIds) {
        const std::string name = "timer " + std::to_string(id);
        const auto timer = m_timers.find(id);
        if (!dlg.IsTimerRunning(id)) {
            if (timer != m_timers.end()) {
                Note('~', name + " stopped");
                m_timers.erase(timer);
            }
            continue;
        }
        const int period = dlg.TimerPeriod(id);
        if (timer == m_timers.end() || timer->second.periodMs != period) {
            m_timers[id] = {m_step, period};
            Note('~', name + " started, every " + std::to_string(period) + " ms");
        }
    }
}

void GoldenBench::Note(char kind, std::string text) {
    m_timeline.push_back({m_step, kind, std::move(text)});
}

void GoldenBench::NoteBytes(char kind, std::string_view bytes, std::string_view suffix) {
    // One entry per line, its ending kept, so that each command and reply shows on its own.
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        // Bytes without a final newline still make an entry: "A\nB" gives "A\n" and "B".
        const std::size_t length = end == std::string_view::npos ? bytes.size() : end + 1;
        Note(kind, EscapeBytes(bytes.substr(0, length)) + std::string(suffix));
        bytes.remove_prefix(length);
    }
}

std::string GoldenBench::Timeline() const {
    std::string text = "# step (100 ms each): * operator, > to the instrument, < from the "
                       "instrument, ~ timer, ! message box, ? file dialog\n";
    for (const Entry& entry : m_timeline) {
        char step[16];
        std::snprintf(step, sizeof step, "%04d", entry.step);
        // NoteBytes has already escaped these two kinds, so they must not be escaped a second
        // time. The others are escaped here, which keeps a message box with line breaks on one
        // line.
        const bool escaped = entry.kind == '>' || entry.kind == '<';
        text += std::string(step) + ' ' + entry.kind + ' ' +
                (escaped ? entry.text : EscapeBytes(entry.text)) + "\n";
    }
    return text;
}

std::string GoldenBench::WindowFields() const {
    std::string text;
    for (const TextField& field : kTextFields)
        text += std::string(field.name) + " = \"" + EscapeBytes(dlg.*field.member) + "\"\n";
    for (const FlagField& field : kFlagFields)
        text += std::string(field.name) + " = " + std::to_string(dlg.*field.member) + "\n";
    return text;
}

std::string GoldenBench::DisabledControls() const {
    std::string text;
    for (const Control& control : kControls)
        if (!dlg.IsControlEnabled(control.id))
            text += std::string(control.name) + "\n";
    return text.empty() ? "(none)\n" : text;
}

std::string GoldenBench::FileDialogs() const {
    if (services.fileRequests.empty())
        return "(none)\n";
    const std::string programFolder = ProgramFolder();
    std::string text;
    int number = 0;
    for (const framework::FileDialogRequest& request : services.fileRequests) {
        // The program's folder depends on where the build lies, so it is shown by a fixed word.
        // The test for empty keeps a request without a folder from matching when the program's
        // folder could not be found.
        const std::string folder =
            !programFolder.empty() && request.initialDirectory == programFolder
                ? "<program folder>"
                : request.initialDirectory;
        text += std::to_string(++number) + ": " + (request.save ? "save" : "open") +
                ", extension \"" + EscapeBytes(request.defaultExtension) + "\", name \"" +
                EscapeBytes(request.initialName) + "\", filter \"" + EscapeBytes(request.filter) +
                "\", folder \"" + EscapeBytes(folder) + "\", overwrite prompt " +
                (request.overwritePrompt ? "on" : "off") + "\n";
    }
    return text;
}

namespace {

// A journal's key is new at each run: the transcript shows where it is, not its digits.
std::string WithoutRunKey(std::string bytes) {
    // Replaces what lies between the prefix and the first newline. Bytes that do not start with
    // the prefix, or have no newline, come back unchanged, so this can be applied to any file.
    const std::string_view prefix = RunJournal::kKeyLinePrefix;
    const std::size_t end = bytes.find('\n');
    if (bytes.rfind(prefix, 0) == 0 && end != std::string::npos)
        bytes.replace(prefix.size(), end - prefix.size(), "<the run's key>");
    return bytes;
}

} // namespace

std::string GoldenBench::FilesWritten() const {
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(FilesFolder()))
        if (entry.is_regular_file())
            files.push_back(entry.path().lexically_relative(FilesFolder()));
    // Directory iteration has no fixed order; without sorting, the same files could give different
    // transcripts.
    std::sort(files.begin(), files.end());
    if (files.empty())
        return "(none)\n";
    std::string text;
    for (const fs::path& file : files) {
        const std::string bytes = ReadFile(FilesFolder() / file);
        // The size counts the file as on disk, before the key is replaced.
        text += "--- " + file.generic_string() + " (" + std::to_string(bytes.size()) + " bytes)\n" +
                BytesBlock(WithoutRunKey(bytes));
    }
    return text;
}

// Sections are built first and the temp path replaced last, in the whole text, since it can turn
// up in any of them: a port field holding LinePath() ends as <temp>/ttyGolden.
std::string GoldenBench::Transcript(std::string_view name, std::string_view about) const {
    std::string text =
        "# Golden transcript \"" + std::string(name) + "\": " + std::string(about) +
        "\n# Recorded from the window's code by tests/golden/GoldenTranscriptTest.cpp"
        " (KESTO_GOLDEN_UPDATE=1 records it anew).\n";
    text += "\n== Timeline ==\n" + Timeline();
    text += "\n== Message boxes ==\n";
    for (std::size_t n = 0; n < services.messages.size(); ++n)
        text += std::to_string(n + 1) + ": " + EscapeBytes(services.messages[n]) + "\n";
    if (services.messages.empty())
        text += "(none)\n";
    text += "\n== File dialogs ==\n" + FileDialogs();
    text += "\n== Test panel (m_strTestText) ==\n" + BytesBlock(dlg.m_strTestText);
    text += "\n== Log panel (m_strLog) ==\n" + BytesBlock(dlg.m_strLog);
    text += "\n== Window fields ==\n" + WindowFields();
    text += "\n== Disabled controls ==\n" + DisabledControls();
    text += "\n== Files written ==\n" + FilesWritten();
    // The temp folder differs from run to run.
    ReplaceAll(text, m_dir.path().string(), "<temp>");
    return text;
}
