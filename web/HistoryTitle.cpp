#include "web/HistoryTitle.h"

#include "history/HistoryStore.h"
#include "history/StoreLocation.h"

#include <QFileInfo>

std::string HistoryTitle(const std::string& location) {
    const StoreLocation parsed =
        ParseStoreLocation(location.empty() ? HistoryStore::DefaultLocation() : location);
    if (parsed.driver == StoreDriver::Postgres)
        // libpq's default database, when none is named, is one of the role's name: not known
        // here for sure, so the kind of history says it.
        return parsed.database.isEmpty() ? std::string("postgresql")
                                         : parsed.database.toStdString();
    const QString name = QFileInfo(parsed.path).fileName();
    return name.isEmpty() ? std::string("history") : name.toStdString();
}
