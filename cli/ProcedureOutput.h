#pragma once
#include "engine/Procedure.h"
#include "engine/ProcedureCatalog.h"

#include <string>
#include <vector>

// Test procedures as kesto-cli prints them.

// One row per procedure: its name, built in or the user's, and its description.
std::string ProcedureListText(const std::vector<ProcedureEntry>& entries,
                              const std::vector<std::string>& descriptions);
std::string ProcedureListJson(const std::vector<ProcedureEntry>& entries,
                              const std::vector<std::string>& descriptions);

// The procedure's name and description, then one row per step.
std::string ProcedureText(const Procedure& procedure);
std::string ProcedureJson(const Procedure& procedure);
