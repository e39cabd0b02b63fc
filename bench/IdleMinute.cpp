// What the program takes while it waits: the help text below says what it measures.

#include "app/KestoDlg.h"
#include "bench/BenchSupport.h"
#include "bench/WakeCounter.h"
#include "engine/Format.h"
#include "engine/SendKinds.h"
#include "support/SimulatorProcess.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>

namespace {

// Runs the real dialog against a simulator process and watches how much CPU and how many wake-ups
// it takes while nobody touches it. main brings the dialog into each state in turn, first
// connected, then closed and behind another window, and MeasureIdle watches it on the live event
// loop. AddState turns the figures of each state into table rows and named values. main also
// records whether the window and the port really were in the state claimed, and the exit status
// depends on that.
constexpr const char* kHelp = R"(usage: idle_minute [--seconds N]

What the program takes while it waits, in two states:
- connected and idle, as a user has it: the simulator identified and read back, no run going
  on, the window shown and active, the real 100 ms timer polling the line;
- the port closed (CLOSE pressed) and the window behind another one: nothing is left to do,
  so the program should be asleep.
For each state: CPU as a share of one core, and wake-ups per second, counted by the event loop
(its dispatcher's awake signal, which some dispatchers give twice a wake-up) and by the kernel
(voluntary context switches of all threads); with the events handed out most often, which name
what woke it. Offscreen unless QT_QPA_PLATFORM says otherwise.

Options:
  --seconds N      how long each state is watched (default 60)
  --help           this text; nothing is run

It prints a table of its figures, then one line of name=value pairs, the same names in the
same order every run: for connected_ and closed_, cpu_percent,
loop_wakeups_per_s and kernel_wakeups_per_s.
Goals: under 1 % of one core connected; asleep (no wake-up) closed.
Exit status: 0 it ran or --help; 1 the simulator could not be opened; 2 a usage error.
)";

constexpr long kDefaultSeconds = 60;
// One day, which is 86,400,000 ms and so still fits the int that WaitIdle takes.
constexpr long kMostSeconds = 86400;
constexpr int kReadbackLimitMs = 10000;
constexpr int kActivationLimitMs = 3000;
constexpr int kSettleMs = 1000; // what a change of state leaves (painting) is not counted
constexpr size_t kWakeSources = 3;

// The system counts a child here only once it has ended and been waited for, so a running
// simulator does not show. User and system time are added together.
double ChildCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The one wake-up this adds is named, so that it is told apart among the program's own.
void WaitIdle(int milliseconds) {
    // exec() sleeps until an event arrives instead of polling, so the wait itself does not keep
    // the process awake.
    QEventLoop idle;
    QTimer end;
    end.setObjectName("the benchmark's end of the wait");
    end.setSingleShot(true);
    QObject::connect(&end, &QTimer::timeout, &idle, &QEventLoop::quit);
    end.start(milliseconds);
    idle.exec();
}

std::string FocusName() {
    const QWidget* focus = QApplication::focusWidget();
    return focus ? focus->metaObject()->className() : "nothing";
}

// One state, left alone for `seconds` on the real event loop.
struct IdleFigures {
    // The measured time, not the one asked for; the rates are divided by it.
    double wallSeconds;
    double cpuShare; // % of one core
    double loopWakeups;
    double kernelWakeups;
    // Event names with whole counts; AddState makes them rates.
    std::vector<std::pair<std::string, long>> sources;
};

IdleFigures MeasureIdle(long seconds) {
    // Lets painting and other leftovers of the last change of state finish before any counter is
    // read.
    WaitIdle(kSettleMs);
    // Starts counting when constructed, so it has to stand after the settling wait.
    const bench::WakeCounter counter;
    const long switchesBefore = bench::VoluntarySwitches();
    const std::int64_t cpuBefore = bench::ProcessCpuNanos();
    const auto wallBefore = std::chrono::steady_clock::now();
    WaitIdle(static_cast<int>(seconds * 1000));
    const double cpu = static_cast<double>(bench::ProcessCpuNanos() - cpuBefore) / 1e9;
    const long switches = bench::VoluntarySwitches() - switchesBefore;
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    // Dividing by the measured time keeps the rates right when the wait overruns: 0.3 s of CPU in
    // 60 s gives 0.5 %.
    return {wall, 100.0 * cpu / wall, static_cast<double>(counter.Wakeups()) / wall,
            static_cast<double>(switches) / wall, counter.MostFrequent(kWakeSources)};
}

void AddState(bench::Report& report, const std::string& state, const std::string& key,
              const IdleFigures& figures, const std::string& cpuGoal,
              const std::string& wakeupGoal) {
    report.Row(state + ": program CPU", Format("%.3f %% of one core", figures.cpuShare), cpuGoal);
    report.Row(
        state + ": wake-ups",
        Format("%.2f/s (kernel: voluntary context switches), %.2f/s (event dispatcher's awake "
               "signals)",
               figures.kernelWakeups, figures.loopWakeups),
        wakeupGoal);
    std::string sources;
    // An event handed out 600 times in 60 s is shown as 10.00/s; entries are separated by
    // semicolons.
    for (const auto& [event, count] : figures.sources)
        sources +=
            (sources.empty() ? "" : "; ") +
            Format("%s %.2f/s", event.c_str(), static_cast<double>(count) / figures.wallSeconds);
    report.Row(state + ": events handed out most", sources.empty() ? "none" : sources);
    // The key is the prefix of the value names and the state the wording of the rows, so both
    // states yield the same set of names.
    report.Value(key + "_cpu_percent", figures.cpuShare, 3);
    report.Value(key + "_loop_wakeups_per_s", figures.loopWakeups, 2);
    report.Value(key + "_kernel_wakeups_per_s", figures.kernelWakeups, 2);
}

} // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> exit =
            bench::HelpOrUsageError(argc, argv, kHelp, {{"--seconds", true}}))
        return *exit;
    const std::optional<long> seconds =
        bench::CountOption(argc, argv, "--seconds", kDefaultSeconds, kMostSeconds);
    // Options are settled before the application and the simulator exist, so a usage error starts
    // neither.
    if (!seconds)
        return bench::UsageError(kHelp);
    bench::BenchApplication application(argc, argv);
    bench::BenchServices services;
    SimulatorProcess simulator;
    CKestoDlg dlg;
    dlg.Create();
    dlg.show();
    dlg.activateWindow();

    dlg.m_strPort = simulator.Link();
    dlg.OnButtonOpen();
    // Both conditions are needed: the readback must be over and must also have yielded a device
    // id.
    const bool connected = RunEventsUntil(
        [&] { return dlg.m_nReadbackStep >= ReadbackStep::Over && !dlg.m_strDeviceId.empty(); },
        kReadbackLimitMs);
    // A message collected by the services counts as a failure even when the readback went through.
    if (!connected || !services.messages.empty()) {
        std::fprintf(stderr, "idle_minute: the simulator was not identified and read back\n");
        return 1;
    }
    // Running out of time here does not end the benchmark; the outcome is read just below and goes
    // into the report and the exit status.
    RunEventsUntil([&] { return dlg.isActiveWindow(); }, kActivationLimitMs);
    const std::string connectedFocus = FocusName();
    const bool connectedActive = dlg.isActiveWindow();

    std::fprintf(stderr, "connected; idle for %ld s\n", *seconds);
    const IdleFigures open = MeasureIdle(*seconds);
    // Asked after the wait: had the port closed or the timer stopped meanwhile, the figures would
    // not be those of a connected program.
    const bool stillOpen = dlg.m_pCom->IsOpen() && dlg.IsTimerRunning(CKestoDlg::kReceiveTimer);

    // CLOSE, then another window in front: the one a user turns to.
    dlg.OnButtonClose();
    QWidget other;
    other.setWindowTitle("another program");
    other.resize(320, 200);
    other.show();
    other.activateWindow();
    // Waits for both sides of the change, as the dialog has to lose the activation as well as the
    // other window gain it.
    RunEventsUntil([&] { return other.isActiveWindow() && !dlg.isActiveWindow(); },
                   kActivationLimitMs);
    const bool closedInactive = !dlg.isActiveWindow();
    std::fprintf(stderr, "closed, window behind another; idle for %ld s\n", *seconds);
    const IdleFigures closed = MeasureIdle(*seconds);

    // The children's total grows by the simulator's whole CPU time once it has been stopped and
    // waited for, so the difference across Stop() is its share.
    const double childCpuBefore = ChildCpuSeconds();
    simulator.Stop();
    const double simulatorCpu = ChildCpuSeconds() - childCpuBefore;

    bench::Report report("idle_minute");
    report.Row(
        "platform, time in each state",
        Format("%s, %.0f s", QApplication::platformName().toStdString().c_str(), open.wallSeconds));
    report.Row("connected: window",
               Format("%s, focus on %s, timer 1 %s", connectedActive ? "active" : "NOT ACTIVE",
                      connectedFocus.c_str(), stillOpen ? "running" : "STOPPED"));
    AddState(report, "connected, idle", "connected", open, "under 1 %", "");
    report.Row("closed: window",
               closedInactive ? "inactive, behind another window" : "STILL ACTIVE");
    AddState(report, "closed, window inactive", "closed", closed, "", "asleep: 0/s");
    report.Row("simulator CPU over its whole life (not the program's)",
               Format("%.3f s", simulatorCpu));
    report.Value("seconds", static_cast<double>(*seconds), 0);
    report.Print();
    // The report is printed in any case, but a state that was not really reached or held gives 1.
    // Missing a goal does not change the status.
    return stillOpen && connectedActive && closedInactive ? 0 : 1;
}
