/*
 * Sorts a location by its prefix: a PostgreSQL address is split by QUrl into connection fields,
 * and other text is taken as a SQLite path. Nothing is thrown; a refusal is put in the error field
 * beside whatever was filled in before it, so callers must look at error before they use the rest.
 */
#include "history/StoreLocation.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace {

bool IsPostgresUri(const QString& text) {
    return text.startsWith("postgresql://") || text.startsWith("postgres://");
}

// Connect options go to the driver as "name=value;...": only plain words and paths pass, so that
// no option can smuggle in another.
bool IsPlainOption(const QString& name, const QString& value) {
    // The set holds neither ';' nor '=', the two separators of the option list, and the + refuses
    // an empty name or value.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./:-]+$"));
    return plain.match(name).hasMatch() && plain.match(value).hasMatch();
}

StoreLocation PostgresLocation(const QString& text) {
    StoreLocation location;
    location.driver = StoreDriver::Postgres;
    const QUrl url(text, QUrl::StrictMode);
    // Set before the checks, so that a refused address can still be named in a message.
    location.shown = url.isValid() ? url.toString(QUrl::RemovePassword).toStdString()
                                   : std::string("postgresql://…");
    if (!url.isValid()) {
        // Not the parser's words: they may quote the address, password and all.
        location.error = "not a valid postgresql:// address";
        return location;
    }
    if (!url.password().isEmpty()) {
        location.error = "the address holds a password, which is not kept in settings; put it in "
                         "libpq's password file (~/.pgpass) or a service file instead";
        return location;
    }
    location.user = url.userName(QUrl::FullyDecoded);
    location.host = url.host(QUrl::FullyDecoded);
    location.port = url.port(-1);
    // The URL's path keeps its leading slash: "/history" becomes "history", and an empty path
    // stays empty.
    location.database = url.path(QUrl::FullyDecoded).mid(1);
    QStringList options;
    for (const auto& [name, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        // Taken before the plain-word test because it fills a field of its own, not the option
        // list; it replaces a host given before the path.
        if (name == "host") {
            location.host = value; // a Unix socket's folder
        } else if (IsPlainOption(name, value)) {
            options << name + '=' + value;
        } else {
            location.error = "the address's option " + name.toStdString() + " is not understood";
            return location;
        }
    }
    // For example, ?sslmode=require&connect_timeout=5 becomes "sslmode=require;connect_timeout=5".
    location.options = options.join(';');
    return location;
}

} // namespace

StoreLocation ParseStoreLocation(const std::string& text) {
    const QString location = QString::fromStdString(text);
    if (IsPostgresUri(location))
        return PostgresLocation(location);
    StoreLocation file;
    file.path = location.startsWith("sqlite:") ? location.mid(7) : location;
    file.shown = file.path.toStdString();
    if (file.path.isEmpty())
        file.error = "no file named after sqlite:";
    return file;
}
