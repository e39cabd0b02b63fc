#pragma once
#include "cli/Options.h"

#include <string>

// The commands of kesto-cli, one function each, given parsed options; each returns the exit
// status (cli/ExitCodes.h). Output goes to standard output, messages to standard error.

// Says on standard error why a command fails or what went wrong: "kesto-cli: MESSAGE".
void Fail(const std::string& message);

// ports [--json]
int RunPortsCommand(const Options& options);

// The commands below talk to the instrument through the engine (EngineCommands.cpp).

// identify --port P [--rate R] [--json]
int RunIdentifyCommand(const Options& options);
// stop --port P [--rate R]
int RunStopCommand(const Options& options);
// backup --port P [--rate R] FILE
int RunBackupCommand(const Options& options);
// restore --port P [--rate R] FILE
int RunRestoreCommand(const Options& options);
// run --port P [--rate R] [--restore FILE] [--set KEY=VALUE]... [--interval S] [--duration D]
//     [--out FILE] [--format csv|jsonl] [--json]
int RunRunCommand(const Options& options);

// The commands below use the history (HistoryCommands.cpp).

// import [--database URI] [--asset ASSET ...] FILE...
int RunImportCommand(const Options& options);
// history [--database URI] [--json] ASSET
int RunHistoryCommand(const Options& options);
// report [--database URI] (--test ID | --asset ASSET) --out FILE
int RunReportCommand(const Options& options);
// baseline [--database URI] --test ID
int RunBaselineCommand(const Options& options);
// due [--within DAYS] [--json] [--database URI]
int RunDueCommand(const Options& options);

// procedure list [--json] | procedure show NAME|FILE [--json] (ProcedureCommands.cpp)
int RunProcedureCommand(const Options& options);
// procedure run NAME|FILE --port P [...] (ProcedureRun.cpp)
int RunProcedure(const Options& options, const std::string& nameOrPath);
