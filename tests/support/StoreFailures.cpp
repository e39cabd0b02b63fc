/*
 * Holds the table of failing histories that parameterised tests run over. A row makes its history
 * only when its function is called with a folder, and gives back the location to open and the text
 * that messages should show. The file cases damage, block or strip a history under that folder;
 * the two address cases leave the folder alone.
 */
#include "support/StoreFailures.h"

#include "history/HistoryFixture.h"
#include "history/HistoryStore.h"
#include "support/PostgresServer.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

FailingHistory Named(const fs::path& file) {
    return {file.string(), file.string()};
}

// A history of one test of kFailingAsset, from which `statement` then takes a table away,
// behind the store's back.
FailingHistory Stripped(const fs::path& folder, const QString& statement) {
    using namespace history_fixture;
    const fs::path file = folder / "stripped.sqlite";
    {
        // The store has a block of its own, so that it is destroyed before a second connection
        // changes the file.
        HistoryStore store;
        if (!store.Open(file.string()) ||
            !store.StoreTest(MotorRecord(30), PowerLawRun("run", kFirstTestMs, 8e8, 0.35), 20))
            throw std::runtime_error("cannot make a history: " + store.Error().detail);
    }
    const QString name = QStringLiteral("strip");
    {
        // db and query must be gone before removeDatabase is called, since Qt wants no open use of
        // a connection it removes.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QString::fromStdString(file.string()));
        QSqlQuery query(db);
        if (!db.open() || !query.exec(statement))
            throw std::runtime_error("cannot strip the history: " +
                                     query.lastError().text().toStdString());
    }
    QSqlDatabase::removeDatabase(name);
    return Named(file);
}

} // namespace

const std::vector<StoreFailure>& StoreFailures() {
    static const std::vector<StoreFailure> failures = {
        {"DamagedFile",
         [](const fs::path& folder) {
             fs::create_directories(folder / "dmg");
             const fs::path file = folder / "dmg" / "history.sqlite";
             // The first 15 bytes are those of a SQLite file and 4096 times Z follows, so the file
             // can be read but is no database.
             std::ofstream(file, std::ios::binary) << "SQLite format 3" << std::string(4096, 'Z');
             return Named(file);
         },
         false},
        {"FolderThatCannotBeMade",
         [](const fs::path& folder) {
             // A plain file takes the name, so no folder can be made there and no history below
             // it.
             std::ofstream(folder / "taken") << "a file where the folder should be";
             return Named(folder / "taken" / "history.sqlite");
         },
         false},
        {"ServerThatRefuses",
         [](const fs::path&) {
             // A role the server does not know: it answers, and refuses the login.
             const std::string known = "postgres@";
             std::string uri = SharedPostgres().Uri("history");
             // Relies on the address naming postgres@: without it find gives npos, and replace
             // throws std::out_of_range.
             uri.replace(uri.find(known), known.size(), "intruder@");
             return FailingHistory{uri, uri};
         },
         false},
        {"AddressWithPassword",
         [](const fs::path&) {
             // The two addresses differ only in the colon and the password, which the shown one
             // leaves out.
             return FailingHistory{"postgresql://kesto:" + std::string(kSecret) +
                                       "@db.example/history",
                                   "postgresql://kesto@db.example/history"};
         },
         false},
        {"AssetsUnreadable",
         [](const fs::path& folder) {
             return Stripped(folder, QStringLiteral("DROP TABLE assets"));
         },
         true},
        {"TestsUnreadable",
         [](const fs::path& folder) {
             return Stripped(folder, QStringLiteral("DROP TABLE tests"));
         },
         true},
    };
    return failures;
}

std::string StoreFailureName(const testing::TestParamInfo<StoreFailure>& info) {
    return info.param.name;
}
