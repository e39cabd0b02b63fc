#include "app/Kesto.h"
#include "app/Language.h"
#include "app/RuntimeDirectory.h"

#include <QApplication>
#include <QByteArray>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

// The toolkit's own options, which QApplication takes out of the command line before the program
// sees it, each with one dash or two: those of the first list with the next argument as their
// value; -style=S and -stylesheet=F carry theirs. Some are taken on one platform only (-display,
// -geometry on X11): the first reading passes over them all, and the reading after QApplication
// refuses one the toolkit left.
constexpr const char* kToolkitOptionsWithValue[] = {"platform",
                                                    "platformpluginpath",
                                                    "platformtheme",
                                                    "plugin",
                                                    "qwindowgeometry",
                                                    "qwindowicon",
                                                    "qwindowtitle",
                                                    "geometry",
                                                    "icon",
                                                    "title",
                                                    "session",
                                                    "style",
                                                    "stylesheet",
                                                    "display",
                                                    "name",
                                                    "visual"};
constexpr const char* kToolkitFlags[] = {"reverse", "testability", "widgetcount", "nograb",
                                         "dograb",  "sync",        "qdevel",      "qdebug"};

bool Names(const QString& name, const auto& list) {
    return std::any_of(std::begin(list), std::end(list),
                       [&](const char* known) { return name == QLatin1String(known); });
}

QStringList WithoutToolkitOptions(const QStringList& arguments) {
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (i == 0 || !argument.startsWith(u'-')) {
            kept << argument;
            continue;
        }
        const QString name = argument.mid(argument.startsWith(QStringLiteral("--")) ? 2 : 1);
        if (name.startsWith(QStringLiteral("style=")) ||
            name.startsWith(QStringLiteral("stylesheet=")))
            continue;
        if (Names(name, kToolkitOptionsWithValue))
            ++i;
        else if (!Names(name, kToolkitFlags))
            kept << argument;
    }
    return kept;
}

// The program's options: --lang zh|en forces the language of its texts (for example for
// screenshots); otherwise KESTO_LANG and the locale choose it.
struct Options {
    QCommandLineParser parser;
    QCommandLineOption lang{QStringLiteral("lang"),
                            QStringLiteral("Language of the messages: zh or en."),
                            QStringLiteral("zh|en")};

    Options() {
        parser.setApplicationDescription(
            QStringLiteral("Front end for an insulation-resistance tester on a serial line."));
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addOption(lang);
    }
};

struct Choice {
    Language language = Language::Source;
    // --help-all lists the toolkit's options too, which only QApplication knows.
    bool helpAll = false;
};

// Reads the command line before any window system is reached, so that --help, --version and a
// wrong option are answered on a machine without a display too: they end the process here (0 for
// help and version, 1 for a wrong option), with the texts QCommandLineParser gives them. The
// short-lived QCoreApplication gives the help its program name.
Choice ReadCommandLine(int argc, char** argv) {
    // QCoreApplication may take its own options out of argv: it gets a copy.
    std::vector<char*> arguments(argv, argv + argc + 1);
    int count = argc;
    const QCoreApplication reader(count, arguments.data());
    const QStringList programArguments = WithoutToolkitOptions(QCoreApplication::arguments());
    Options options;
    Choice choice;
    // --help-all is left to QApplication, which adds the toolkit's options to the help.
    choice.helpAll =
        options.parser.parse(programArguments) && options.parser.isSet(QStringLiteral("help-all"));
    if (choice.helpAll)
        return choice;
    options.parser.process(programArguments);
    if (!options.parser.isSet(options.lang)) {
        choice.language = LanguageFromEnvironment(ProcessEnvironment);
        return choice;
    }
    const std::optional<Language> forced =
        LanguageNamed(options.parser.value(options.lang).toStdString());
    if (!forced) {
        std::fprintf(stderr, "%s: --lang takes zh or en\n",
                     qPrintable(QCoreApplication::applicationName()));
        std::exit(1);
    }
    choice.language = *forced;
    return choice;
}

} // namespace

int main(int argc, char** argv) {
    EnsureRuntimeDirectory();
    // Where the few things the program remembers are kept: ~/.config/Kesto/Kesto.conf.
    QCoreApplication::setOrganizationName(QStringLiteral("Kesto"));
    QCoreApplication::setApplicationName(QStringLiteral("Kesto"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KESTO_VERSION));
    const Choice choice = ReadCommandLine(argc, argv);
    // Nothing is shown for --help-all: the platform without a screen serves wherever it runs.
    if (choice.helpAll)
        qputenv("QT_QPA_PLATFORM", "minimal");
    QApplication application(argc, argv);
    // What the toolkit left of the command line: an option it did not take (-display off X11) is
    // refused here as before, and --help-all ends here.
    Options().parser.process(application);
    // Lets the desktop match the window to its menu entry (and that entry's icon).
    QApplication::setDesktopFileName(QStringLiteral("io.github.kesto.kesto"));
    UseLanguage(choice.language);
    // The toolkit takes the locale from the environment; numbers on the line and in files are
    // always written and read with a decimal point.
    std::setlocale(LC_NUMERIC, "C");
    CKestoApp app;
    app.InitInstance();
    return 0;
}
