/*
 * Runs one command per process: main sets up Qt, parses the arguments, answers help, version and
 * usage errors itself, and otherwise hands the options to Dispatch, whose result becomes the exit
 * status.
 */
#include "cli/Commands.h"
#include "cli/ExitCodes.h"
#include "cli/Options.h"
#include "cli/ProgramSetUp.h"

#include <QCoreApplication>
#include <cstdio>
#include <string>
#include <vector>

namespace {

int Dispatch(const Options& options) {
    switch (options.command) {
    case Command::Ports:
        return RunPortsCommand(options);
    case Command::Identify:
        return RunIdentifyCommand(options);
    case Command::Stop:
        return RunStopCommand(options);
    case Command::Backup:
        return RunBackupCommand(options);
    case Command::Restore:
        return RunRestoreCommand(options);
    case Command::Run:
        return RunRunCommand(options);
    case Command::Import:
        return RunImportCommand(options);
    case Command::History:
        return RunHistoryCommand(options);
    case Command::Report:
        return RunReportCommand(options);
    case Command::Baseline:
        return RunBaselineCommand(options);
    case Command::Procedure:
        return RunProcedureCommand(options);
    case Command::Due:
        return RunDueCommand(options);
    case Command::None:
        // No command given ends as a usage error, like a value outside the enum.
        break;
    }
    return kExitUsage;
}

} // namespace

int main(int argc, char** argv) {
    // Qt Core only: no display is needed, not even for --help.
    QCoreApplication application(argc, argv);
    SetUpCommandLineProgram();

    // Read after the QCoreApplication is built, since that takes the options Qt handles itself out
    // of argc and argv.
    const ParsedOptions parsed = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    const Options& options = parsed.options;
    // Tested before the parse error, so a line that asks for help and also has a mistake prints
    // the help and counts as done.
    if (options.help) {
        std::fputs(HelpText(options.command).c_str(), stdout);
        return kExitDone;
    }
    if (options.version) {
        std::fputs(VersionText().c_str(), stdout);
        return kExitDone;
    }
    if (!parsed.error.empty()) {
        const std::string command(CommandName(options.command));
        std::fprintf(stderr, "kesto-cli: %s (see kesto-cli %s%s--help)\n", parsed.error.c_str(),
                     command.c_str(), command.empty() ? "" : " ");
        return kExitUsage;
    }
    // Placed after the early returns, so that help, version and a usage error end without it, and
    // before any command runs.
    TakeUpFormerDataFolder("kesto-cli");
    return Dispatch(options);
}
