#pragma once
#include <QString>
#include <string>

// Where a history is kept, read from what the engineer wrote: a SQLite file (a path, or
// sqlite:PATH) or a PostgreSQL database (postgresql://user@host:port/dbname?host=/socket/dir,
// also postgres://). A password in the URI is refused: it would end up in settings files and on
// screen; libpq's password file or a service file supplies it instead.

enum class StoreDriver { Sqlite, Postgres };

struct StoreLocation {
    StoreDriver driver = StoreDriver::Sqlite;
    QString path; // SQLite: the file
    // PostgreSQL: what the connection is opened with; empty or -1 for libpq's defaults.
    QString user, host, database, options;
    int port = -1;
    std::string shown; // for messages: never a password
    std::string error; // why the location cannot be used; empty when it can
};

// `location` must not be empty (the caller puts the default file in its place).
StoreLocation ParseStoreLocation(const std::string& location);
