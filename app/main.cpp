#include "app/Kesto.h"

#include <QApplication>
#include <QByteArray>
#include <clocale>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A session started without a login manager (a console, xvfb-run, a service) has no runtime
// directory; give the toolkit the private one it would fall back to, so it starts silently.
void EnsureRuntimeDirectory() {
    if (std::getenv("XDG_RUNTIME_DIR"))
        return;
    const std::string dir = "/tmp/runtime-" + std::to_string(getuid());
    mkdir(dir.c_str(), 0700);
    struct stat info {};
    if (stat(dir.c_str(), &info) == 0 && info.st_uid == getuid() && (info.st_mode & 077) == 0)
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
}
} // namespace

int main(int argc, char** argv) {
    EnsureRuntimeDirectory();
    QApplication application(argc, argv);
    // Where the few things the program remembers are kept: ~/.config/Kesto/Kesto.conf.
    QApplication::setOrganizationName(QStringLiteral("Kesto"));
    QApplication::setApplicationName(QStringLiteral("Kesto"));
    // The toolkit takes the locale from the environment; numbers on the line and in files are
    // always written and read with a decimal point.
    std::setlocale(LC_NUMERIC, "C");
    CKestoApp app;
    app.InitInstance();
    return 0;
}
