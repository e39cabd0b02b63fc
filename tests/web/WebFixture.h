#pragma once
#include "WebProcess.h"
#include "support/TempDir.h"

#include <QtGlobal>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// The history kesto-web is tested over, on SQLite and on a PostgreSQL server of the test
// program's own that logs every statement, and kesto-web run over it as a process.

enum class WebBackend { Sqlite, Postgres };
std::string WebBackendName(const testing::TestParamInfo<WebBackend>& info);

// IDs a page could take for markup, a query for SQL or a path for its separator, and how a page
// must show them.
struct TrickyId {
    std::string id;
    std::string escaped; // as HTML text
};
const std::vector<TrickyId>& TrickyIds();

// The assets whose last tests call for action, by what they need (the fleet's order).
inline const char kOverdueAsset[] = "M-OVERDUE";
inline const char kFailedAsset[] = "M-FAIL";
inline const char kBelowBaselineAsset[] = "C-FLAG";
inline const char kPhasesAsset[] = "P-PHASES";
inline const char kDueSoonAsset[] = "T-DUE";
inline const char kQuietAsset[] = "X-OK";
// Two tests of a motor's points, a phase and a phase-to-phase point three times apart: each
// point as it was, 2 % up at the second test.
inline const char kPointsAsset[] = "P-POINTS";
// The point of a measurement stored under the asset <script>alert(1)</script>.
inline const char kTrickyPoint[] = "</script><b>U-E";

// Stores the tests' history at `location`, its dates counted back from `nowWallMs`: an asset of
// each kind, each need of the fleet, a test of several measurements, the tricky IDs. The
// stored verdicts are checked to be the ones meant (a fatal failure otherwise).
void StoreWebHistory(const std::string& location, std::int64_t nowWallMs);

// The PostgreSQL server of this test program, logging every statement.
class PostgresServer;
PostgresServer& LoggingPostgres();

class WebOnBackend : public testing::TestWithParam<WebBackend> {
protected:
    // A new database holding the tests' history.
    std::string NewHistory();
    std::string Folder(const std::string& name);

    TempDir m_temp;
};
