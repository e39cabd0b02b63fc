#pragma once
#include "support/PostgresServer.h"
#include "support/TempDir.h"

#include <QSqlDatabase>
#include <QVariantList>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

// The history's tests run once on a SQLite file and once on a PostgreSQL server that the test
// program starts for itself on first use (fsync off: these tests kill no server mid-write).

enum class Backend { Sqlite, Postgres };

std::string BackendName(const testing::TestParamInfo<Backend>& info);

class StoreOnBackend : public testing::TestWithParam<Backend> {
protected:
    // A new empty database: a file in the temp dir, or a new database on the server.
    std::string NewLocation();

    TempDir m_temp;
};

// A connection of the test's own to the database at `location`, beside the store's, for what
// the store itself never does (an older schema's rows, a newer schema's version). Named
// `name`; the caller removes it.
QSqlDatabase OpenDirectly(const std::string& location, const QString& name);

// Runs statements on a connection of the test's own, values bound in order; a statement that
// fails fails the test.
void RunDirectly(const std::string& location,
                 const std::vector<std::pair<QString, QVariantList>>& statements);
