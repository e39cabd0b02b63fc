#pragma once
#include "history/HistoryStore.h"

#include <QSqlQuery>
#include <QVariantList>

// How assets, tests and readings map to the tables' columns: for each, one list of columns, the
// values bound in its order and read back in its order.

// asset_id, description, location, kind, rated_kv, insulation_class, winding,
// test_interval_months, procedure
extern const char* const kAssetColumns;
inline constexpr int kAssetColumnCount = 9;

// `columns` ("a, b") each taken from the table `alias` ("t.a, t.b"): assets and tests share
// column names, which a statement that joins them must tell apart.
QString ColumnsOf(const char* alias, const char* columns);
QVariantList AssetValues(const Asset& asset);
Asset AssetAt(const QSqlQuery& query, int first);

// A test's own columns (from run_key to its figures and its place), without its asset and
// baseline mark.
extern const char* const kTestColumns;
QVariantList TestValues(const TestRecord& record, const TestRun& run, const TestFigures& figures);
// Fills all of `test` that kTestColumns holds.
void ReadTestColumns(const QSqlQuery& query, int first, StoredTest& test);

// test, seq, number, elapsed_ms, ohms, value, volts_tenths, flags
extern const char* const kReadingColumns;
inline constexpr int kReadingColumnCount = 8;
// Binds a reading's values at placeholders `first` onwards.
void BindReading(QSqlQuery& query, int first, std::int64_t testId, int seq,
                 const RunRecord& reading);
// number, elapsed_ms, ohms, value, volts_tenths, flags from `first` onwards.
extern const char* const kReadingReadColumns;
RunRecord ReadingAt(const QSqlQuery& query, int first, std::int64_t startWallMs);
