#include "app/Kesto.h"
#include "app/Language.h"

#include <QApplication>
#include <QByteArray>
#include <QCommandLineParser>
#include <clocale>
#include <cstdio>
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

// The program's one option, --lang zh|en, forces the language of its texts (for example for
// screenshots); otherwise KESTO_LANG and the locale choose it. Ends the process on a wrong option.
Language ChooseLanguage(const QApplication& application) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Front end for an insulation-resistance tester on a serial line."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption lang(QStringLiteral("lang"),
                                  QStringLiteral("Language of the messages: zh or en."),
                                  QStringLiteral("zh|en"));
    parser.addOption(lang);
    parser.process(application);
    if (!parser.isSet(lang))
        return LanguageFromEnvironment(ProcessEnvironment);
    const std::optional<Language> forced = LanguageNamed(parser.value(lang).toStdString());
    if (!forced) {
        std::fprintf(stderr, "%s: --lang takes zh or en\n",
                     qPrintable(QCoreApplication::applicationName()));
        std::exit(1);
    }
    return *forced;
}

} // namespace

int main(int argc, char** argv) {
    EnsureRuntimeDirectory();
    QApplication application(argc, argv);
    // Where the few things the program remembers are kept: ~/.config/Kesto/Kesto.conf.
    QApplication::setOrganizationName(QStringLiteral("Kesto"));
    QApplication::setApplicationName(QStringLiteral("Kesto"));
    QApplication::setApplicationVersion(QStringLiteral(KESTO_VERSION));
    // Lets the desktop match the window to its menu entry (and that entry's icon).
    QApplication::setDesktopFileName(QStringLiteral("io.github.kesto.kesto"));
    UseLanguage(ChooseLanguage(application));
    // The toolkit takes the locale from the environment; numbers on the line and in files are
    // always written and read with a decimal point.
    std::setlocale(LC_NUMERIC, "C");
    CKestoApp app;
    app.InitInstance();
    return 0;
}
