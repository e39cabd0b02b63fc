// kesto-web: the history of tests, read only, as web pages and JSON on a loopback address.
#include "cli/ExitCodes.h"
#include "cli/ProgramSetUp.h"
#include "history/HistorySettings.h"
#include "history/HistoryStore.h"
#include "history/StoreErrorText.h"
#include "web/WebOptions.h"
#include "web/WebServer.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QUrl>
#include <cstdio>

namespace {

int UsageError(const std::string& error) {
    std::fprintf(stderr, "kesto-web: %s (see kesto-web --help)\n", error.c_str());
    return kExitUsage;
}

QString ServedUrl(const QTcpServer& server) {
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(server.serverAddress().toString());
    url.setPort(server.serverPort());
    url.setPath(QStringLiteral("/"));
    return url.toString();
}

} // namespace

int main(int argc, char** argv) {
    // Qt Core and Network only: no display is needed.
    QCoreApplication application(argc, argv);
    SetUpCommandLineProgram();

    const ParsedWebOptions parsed =
        ParseWebOptions(std::vector<std::string>(argv + 1, argv + argc));
    const WebOptions& options = parsed.options;
    if (options.help) {
        std::fputs(WebHelpText().c_str(), stdout);
        return kExitDone;
    }
    if (options.version) {
        std::fputs(WebVersionText().c_str(), stdout);
        return kExitDone;
    }
    // Before anything is opened: an address beyond this machine is refused here.
    if (!parsed.error.empty())
        return UsageError(parsed.error);

    const HistorySettings settings = HistorySettings::Load();
    const std::string location = options.database ? *options.database : settings.DatabaseInUse();
    HistoryStore store;
    if (!store.OpenReadOnly(location)) {
        std::fprintf(stderr, "kesto-web: %s\n",
                     StoreErrorText(store.Error(), store.ShownLocation()).c_str());
        return kExitNoHistory;
    }
    WebContext context{store, settings, location};
    WebServer server(context);
    auto* listening = new QTcpServer(&server);
    if (!listening->listen(options.listen.host, options.listen.port)) {
        std::fprintf(stderr, "kesto-web: cannot listen on %s port %u: %s\n",
                     options.listen.host.toString().toUtf8().constData(),
                     static_cast<unsigned>(options.listen.port),
                     listening->errorString().toUtf8().constData());
        return kExitPort;
    }
    server.bind(listening);
    std::printf("kesto-web: serving the history at %s, read only, on %s\n",
                store.ShownLocation().c_str(), ServedUrl(*listening).toUtf8().constData());
    std::fflush(stdout);
    return application.exec();
}
