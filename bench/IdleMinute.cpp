// The CPU the program takes while it is connected to the simulator and no run goes on: the
// window shown, the real 100 ms timer ticking, the event loop waiting in between. Prints it as a
// share of one core.
//
//   idle_minute [--seconds N]     (default 60)

#include "app/KestoDlg.h"
#include "app/SendKinds.h"
#include "bench/BenchSupport.h"
#include "support/SimulatorProcess.h"

#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>

namespace {

constexpr long kDefaultSeconds = 60;
constexpr long kMostSeconds = 86400;
constexpr int kReadbackLimitMs = 10000;

double ChildCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<long> seconds =
        bench::CountOption(argc, argv, "--seconds", kDefaultSeconds, kMostSeconds);
    if (!seconds) {
        std::fprintf(stderr, "usage: idle_minute [--seconds N], N from 1 to %ld\n", kMostSeconds);
        return 2;
    }
    bench::BenchApplication application(argc, argv);
    bench::BenchServices services;
    SimulatorProcess simulator;
    CKestoDlg dlg;
    dlg.Create();
    dlg.show();

    dlg.m_strPort = simulator.Link();
    dlg.OnButtonOpen();
    const bool connected = RunEventsUntil(
        [&] { return dlg.m_nReadbackStep >= ReadbackStep::Over && !dlg.m_strDeviceId.empty(); },
        kReadbackLimitMs);
    if (!connected || !services.messages.empty()) {
        std::fprintf(stderr, "idle_minute: the simulator was not identified and read back\n");
        return 1;
    }

    std::fprintf(stderr, "connected; idle for %ld s\n", *seconds);
    const std::int64_t cpuBefore = bench::ProcessCpuNanos();
    const auto wallBefore = std::chrono::steady_clock::now();
    QEventLoop idle;
    QTimer::singleShot(std::chrono::seconds(*seconds), &idle, &QEventLoop::quit);
    idle.exec();
    const double cpu = static_cast<double>(bench::ProcessCpuNanos() - cpuBefore) / 1e9;
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    const bool stillOpen = dlg.m_pCom->IsOpen() && dlg.IsTimerRunning(1);

    const double childCpuBefore = ChildCpuSeconds();
    simulator.Stop();
    const double simulatorCpu = ChildCpuSeconds() - childCpuBefore;

    std::printf("idle while connected: %.1f s of real time, timer 1 %s\n", wall,
                stillOpen ? "running" : "STOPPED");
    std::printf("program CPU: %.3f s = %.3f %% of one core (goal: under 1 %%)\n", cpu,
                100.0 * cpu / wall);
    std::printf("simulator CPU over its whole life (not the program's): %.3f s\n", simulatorCpu);
    return stillOpen ? 0 : 1;
}
