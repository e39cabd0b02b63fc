/*
 * Serves a fixed set of files by name, each with its own content type. The name is only compared
 * with the table, and the path that is opened comes from the matching entry.
 */
#include "web/StaticFiles.h"

#include <QFile>

#ifndef KESTO_CHARTJS_FILE
#error "KESTO_CHARTJS_FILE names Chart.js as libjs-chart.js installs it"
#endif

namespace {

struct StaticEntry {
    const char* name; // after /static/
    const char* file; // a resource of the program, or Chart.js's installed file
    const char* contentType;
};

// These names must agree with the link constants in the header, which pages and the login gate
// use.
constexpr StaticEntry kStaticEntries[] = {
    {"chart.js", KESTO_CHARTJS_FILE, "text/javascript; charset=utf-8"},
    {"kesto-web.js", ":/web/kesto-web.js", "text/javascript; charset=utf-8"},
    {"kesto-web.css", ":/web/kesto-web.css", "text/css; charset=utf-8"},
};

} // namespace

std::optional<HttpReply> StaticFile(const QString& name) {
    for (const StaticEntry& entry : kStaticEntries) {
        if (name != QLatin1String(entry.name))
            continue;
        QFile file(QString::fromUtf8(entry.file));
        // Opened anew for each request, so an installed file that is replaced is served without a
        // restart.
        if (!file.open(QIODevice::ReadOnly))
            return TextReply(HttpReply::Status::InternalServerError,
                             QStringLiteral("%1 cannot be read; is libjs-chart.js installed?")
                                 .arg(QString::fromUtf8(entry.file)));
        return HttpReply{HttpReply::Status::Ok, entry.contentType, file.readAll(), {}};
    }
    // An unknown name is left for the caller to answer, unlike a known file that cannot be read.
    return std::nullopt;
}
