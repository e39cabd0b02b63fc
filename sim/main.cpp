// kesto-sim: plays the insulation-resistance tester on a serial line (see --help).
#include "sim/Options.h"
#include "sim/SerialLine.h"
#include "sim/ServeLine.h"
#include "sim/Simulator.h"
#include "sim/StampedLog.h"
#include "sim/StopSignals.h"

#include <chrono>
#include <iostream>
#include <memory>
#include <variant>

namespace {

int Fail(const std::string& message, int status) {
    std::cerr << "kesto-sim: " << message << '\n';
    return status;
}

} // namespace

// NOLINTNEXTLINE(bugprone-exception-escape): only lack of memory throws; the end is then right
int main(int argc, char** argv) {
    using namespace sim;
    const std::variant<Options, std::string> parsed = ParseOptions(argc, argv);
    if (const auto* message = std::get_if<std::string>(&parsed))
        return Fail(*message + " (see --help)", kExitUsage);
    const Options& options = std::get<Options>(parsed);
    if (options.help) {
        std::cout << HelpText();
        return kExitStopped;
    }

    std::string error;
    if (!InstallStopSignals(error))
        return Fail(error, kExitSetupFailed);
    // Declared before the simulator because its observers keep references to them, and opened
    // before the line so that a bad path ends the program first.
    StampedLog log, events;
    if (!options.logPath.empty() && !log.Open(options.logPath))
        return Fail("cannot write " + options.logPath, kExitSetupFailed);
    if (!options.eventsPath.empty() && !events.Open(options.eventsPath))
        return Fail("cannot write " + options.eventsPath, kExitSetupFailed);
    // Used at the start and again after a hang-up. A null result means failure, with the reason
    // left in `error`.
    const auto openLine = [&] {
        return options.devicePath.empty()
                   ? SerialLine::OpenPseudoTerminal(options.linkPath, error)
                   : SerialLine::OpenDevice(options.devicePath, options.baud, error);
    };
    std::unique_ptr<SerialLine> line = openLine();
    if (!line)
        return Fail(error, kExitSetupFailed);

    Simulator simulator(options.config);
    const bool stepped = options.config.lineStep.has_value();
    if (!options.logPath.empty())
        simulator.ObserveLines([&](std::string_view received) {
            // On a stepped clock TimeAt() ignores its argument, so an empty moment will do.
            log.Write(received, stepped ? std::optional(simulator.TimeAt({})) : std::nullopt);
        });
    // The same clock is handed to ServeLine(), so the observer below can set a phase's moment
    // against Now().
    const MonotonicClock clock;
    if (!options.eventsPath.empty())
        simulator.ObservePhases([&](PhaseChange change) {
            // A stepped moment is written as it is. Otherwise the phase's age is taken off the
            // wall clock: entered at 5000 ms and told at 5020, it is stamped 20 ms before the
            // present.
            if (stepped) {
                events.Write(PhaseName(change.phase), change.at);
                return;
            }
            // Told a moment after it came: stamped with the moment itself.
            events.WriteAt(PhaseName(change.phase),
                           std::chrono::system_clock::now() - (clock.Now() - change.at));
        });
    std::cout << "kesto-sim: listening on " << line->Description() << std::endl;
    int status = ServeLine(*line, simulator, clock);
    if (status == kExitHungUp && options.backAfterSeconds) {
        std::cerr << "kesto-sim: hung up as asked; the line comes back in "
                  << *options.backAfterSeconds << " s\n";
        // The old line is destroyed before the pause, so that it is gone while the program waits
        // and before openLine() makes its successor.
        line.reset();
        // Fractions of a second count, down to whole milliseconds: 1.5 s waits 1500 ms.
        const auto pause = std::chrono::duration_cast<Millis>(
            std::chrono::duration<double>(*options.backAfterSeconds));
        if (StopSignalWithin(pause))
            return kExitStopped;
        if (!(line = openLine()))
            return Fail(error, kExitSetupFailed);
        // Has to come before serving again, or the hang-up already reached could end the new line
        // too. The simulator and clock are kept, so a test under way has moved on during the
        // pause.
        simulator.LineBack();
        std::cout << "kesto-sim: back on " << line->Description() << std::endl;
        status = ServeLine(*line, simulator, clock);
    }
    if (status == kExitHungUp)
        std::cerr << "kesto-sim: hung up as asked\n";
    return status;
}
