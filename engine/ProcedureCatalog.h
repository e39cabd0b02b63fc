#pragma once
#include <optional>
#include <string>
#include <vector>

// The procedures a user can choose: those the program brings, in share/kesto/procedures beside
// its bin folder, and the user's own, in the procedures folder of the data folder that holds the
// run journals and the history (~/.local/share/kesto/procedures). A file is known by its name
// without ".toml"; a user's file named as a built-in one is used in its place, so that a built-in
// procedure is changed by copying it there.
struct ProcedureEntry {
    std::string name; // the file's name without .toml
    std::string path;
    bool builtIn = false;
};

class ProcedureCatalog {
public:
    // The folders of the program and of the user as the running program finds them.
    ProcedureCatalog();
    ProcedureCatalog(std::string builtInFolder, std::string userFolder);

    // By name, the user's first where both have one.
    std::vector<ProcedureEntry> List() const;
    // A name from List(), or else the path of a file.
    std::optional<ProcedureEntry> Find(const std::string& nameOrPath) const;

    const std::string& UserFolder() const { return m_userFolder; }

private:
    std::string m_builtInFolder;
    std::string m_userFolder;
};
