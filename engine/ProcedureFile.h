#pragma once
#include "engine/Procedure.h"

#include <string>
#include <string_view>
#include <variant>

// Procedure files, written by hand in TOML:
//
//   name = "motor-phases"
//   description = "Each phase to earth, the others earthed"
//   [[step]]
//   point = "U-E"
//   voltage = 1000       # 25, 50, 100, 125, 250, 500 or 1000; "ask": asked at the start
//   duration = "10m"     # "90s", "10m", at most 999 s; left out: the instrument's measure time
//   interval = 1         # seconds, 1 ... 9999, at most half the duration; 1 when left out
//   prompt = "Connect U to the line lead, V and W to earth."
//
// A key the format does not know is refused, so that a misspelt one is not silently ignored.

struct ProcedureFileError {
    int line = 0;    // 1-based; 0 when the error has no place in the file
    std::string key; // the key at fault; empty for a syntax error
    std::string message;
    int step = 0; // the step the key belongs to, from 1; 0 for a key of the procedure
};

// "file.toml:12: step 2, duration: ..." as the command line and the window show it.
std::string ErrorText(const std::string& source, const ProcedureFileError& error);

std::variant<Procedure, ProcedureFileError> ParseProcedure(std::string_view text);

// Reads and parses a file of at most 1 MiB.
std::variant<Procedure, ProcedureFileError> ReadProcedureFile(const std::string& path);

// "90s", "10m", "1h" in seconds; nothing for anything else or beyond a day.
std::optional<int> ParseStepDuration(std::string_view text);

// Whether the instrument has this test voltage; its voltages as "25, 50, ..., 1000".
bool IsTestVoltage(int volts);
std::string TestVoltagesText();
