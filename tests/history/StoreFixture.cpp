/*
 * Gives the history tests a fresh database on the backend under test, and a way into it that
 * bypasses the store. OpenDirectly registers a named Qt connection, which its caller must remove
 * once no object uses it; RunDirectly does so itself after its statements.
 */
#include "StoreFixture.h"

#include "history/StoreLocation.h"

#include <QSqlError>
#include <QSqlQuery>
#include <stdexcept>

std::string BackendName(const testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

std::string StoreOnBackend::NewLocation() {
    // Counts across all tests of the process, since databases on the shared server outlive a
    // single test and their names must not repeat.
    static int made = 0;
    ++made;
    if (GetParam() == Backend::Sqlite)
        return (m_temp.path() / ("history-" + std::to_string(made) + ".sqlite")).string();
    return SharedPostgres().CreateDatabase("history_" + std::to_string(made));
}

QSqlDatabase OpenDirectly(const std::string& location, const QString& name) {
    const StoreLocation where = ParseStoreLocation(location);
    QSqlDatabase db;
    if (where.driver == StoreDriver::Sqlite) {
        db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(where.path);
    } else {
        db = QSqlDatabase::addDatabase("QPSQL", name);
        db.setUserName(where.user);
        db.setHostName(where.host);
        db.setDatabaseName(where.database);
    }
    // Throws because an ASSERT cannot be used in a function that returns a value.
    if (!db.open())
        throw std::runtime_error("cannot open " + location +
                                 " directly: " + db.lastError().text().toStdString());
    return db;
}

void RunDirectly(const std::string& location,
                 const std::vector<std::pair<QString, QVariantList>>& statements) {
    const QString name = "direct";
    {
        QSqlDatabase db = OpenDirectly(location, name);
        for (const auto& [sql, values] : statements) {
            QSqlQuery query(db);
            ASSERT_TRUE(query.prepare(sql)) << sql.toStdString();
            for (const QVariant& value : values)
                query.addBindValue(value);
            // A failure ends only this function: later statements are not run, and the calling
            // test goes on, marked as failed.
            ASSERT_TRUE(query.exec())
                << sql.toStdString() << ": " << query.lastError().text().toStdString();
        }
    }
    QSqlDatabase::removeDatabase(name);
}
