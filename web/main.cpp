// kesto-web: the history of tests, read only, as web pages and JSON: on a loopback address to
// anyone of this machine, beyond it over TLS to the users who log in.
#include "cli/ExitCodes.h"
#include "cli/ProgramSetUp.h"
#include "history/HistorySettings.h"
#include "history/HistoryStore.h"
#include "history/StoreErrorText.h"
#include "web/CarelessSetUp.h"
#include "web/HistoryTitle.h"
#include "web/ListenSocket.h"
#include "web/Login.h"
#include "web/OpenFiles.h"
#include "web/TlsFiles.h"
#include "web/UserCommand.h"
#include "web/WebOptions.h"
#include "web/WebServer.h"

#include <QCoreApplication>
#include <QUrl>
#include <cstdio>

namespace {

int UsageError(const std::string& error) {
    std::fprintf(stderr, "kesto-web: %s (see kesto-web --help)\n", error.c_str());
    return kExitUsage;
}

QString ServedUrl(const ListenAddress& address, quint16 port, bool tls) {
    QUrl url;
    url.setScheme(tls ? QStringLiteral("https") : QStringLiteral("http"));
    url.setHost(address.host.toString());
    url.setPort(port);
    url.setPath(QStringLiteral("/"));
    return url.toString();
}

} // namespace

int main(int argc, char** argv) {
    // Without TZ, the C library reads /etc/localtime anew for every date converted to local
    // time: a tenth of the fleet page's time. Named once, the zone is read once; a change of
    // the machine's zone shows from the next start.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
    // Qt Core and Network only: no display is needed.
    QCoreApplication application(argc, argv);
    SetUpCommandLineProgram();

    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (IsUserCommand(arguments))
        return RunUserCommand(arguments);
    const ParsedWebOptions parsed = ParseWebOptions(arguments);
    const WebOptions& options = parsed.options;
    if (options.help) {
        std::fputs(WebHelpText().c_str(), stdout);
        return kExitDone;
    }
    if (options.version) {
        std::fputs(WebVersionText().c_str(), stdout);
        return kExitDone;
    }
    // Before anything is opened: an address beyond this machine without TLS and users is
    // refused here, and so are files that cannot be read or that others could read.
    if (!parsed.error.empty())
        return UsageError(parsed.error);
    if (!SetUpIsCareful(options))
        return kExitUsage;
    if (const std::string error = MakeRoomForConnections(options.limits.maxConnections);
        !error.empty())
        return UsageError(error);
    std::optional<TlsPem> tls;
    if (options.tlsCertificate) {
        TlsLoaded loaded = LoadTlsFiles(*options.tlsCertificate, *options.tlsKey);
        if (!loaded.pem)
            return UsageError(loaded.error);
        tls = std::move(loaded.pem);
    }
    Logins logins;
    if (options.users) {
        UsersRead read = ReadUsersFile(*options.users);
        if (!read.users)
            return UsageError(read.error);
        if (read.users->empty())
            return UsageError("no user is in " + *options.users +
                              ": add one with kesto-web "
                              "user add NAME --users " +
                              *options.users);
        logins.users = std::move(*read.users);
    }

    TakeUpFormerDataFolder("kesto-web");
    const HistorySettings settings = HistorySettings::Load();
    const std::string location = options.database ? *options.database : settings.DatabaseInUse();
    HistoryStore store;
    if (!store.OpenReadOnly(location)) {
        std::fprintf(stderr, "kesto-web: %s\n",
                     StoreErrorText(store.Error(), store.ShownLocation()).c_str());
        return kExitNoHistory;
    }
    // What the workers open for themselves: this first opening says at once when it cannot be.
    store.Close();
    const std::string title = options.title.value_or(HistoryTitle(location));
    WebShared shared{settings, location, options.users ? &logins : nullptr, {}, title};
    WebServer server(shared, options.limits, location);
    const ListenSocket listening = ListenOn(options.listen);
    if (listening.fd < 0) {
        std::fprintf(stderr, "kesto-web: cannot listen on %s port %u: %s\n",
                     options.listen.host.toString().toUtf8().constData(),
                     static_cast<unsigned>(options.listen.port), listening.error.c_str());
        return kExitPort;
    }
    if (const std::string error = server.Start(listening.fd, tls); !error.empty()) {
        std::fprintf(stderr, "kesto-web: %s\n", error.c_str());
        return kExitPort;
    }
    std::printf("kesto-web: serving the history at %s, read only, on %s%s\n",
                store.ShownLocation().c_str(),
                ServedUrl(options.listen, listening.port, tls.has_value()).toUtf8().constData(),
                options.users ? ", to the users who log in" : "");
    std::fflush(stdout);
    return application.exec();
}
