#pragma once
#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <string>

// A folder of its own for a procedure run against the simulator: kesto-cli's data and output,
// the simulator's --log, the procedure file.
struct TestFolder {
    TempDir dir;
    std::string folder = dir.path().string();
    std::string log = (dir.path() / "received.log").string();
};

inline std::string WriteProcedure(const TempDir& dir, const std::string& text) {
    const std::filesystem::path path = dir.path() / "procedure.toml";
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}
