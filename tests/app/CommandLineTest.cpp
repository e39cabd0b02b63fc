// The built program run as a process of its own on a machine without a display, as from an ssh
// shell or a service: help, version and a wrong option are answered without the window system.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// The defaults describe a program that never ran, so an early return from RunWithoutDisplay fails
// the first assertion of every test.
struct Outcome {
    bool exitedNormally = false;
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the program with no display of any kind and no platform chosen, and waits for its end.
Outcome RunWithoutDisplay(const QStringList& arguments) {
    // A copy: taking variables out of it changes what the child sees and leaves the test's own
    // environment as it was.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM has to go as well, since a value such as "offscreen", set for the test run,
    // would let the window system start without a display and hide the very failure looked for.
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(variable));
    QProcess program;
    // QProcess hands the environment over at start, so it must be set before that.
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(KESTO_PROGRAM), arguments);
    Outcome outcome;
    // -1 waits without a time limit. QProcess gathers both output channels meanwhile, so they can
    // still be read after the program has ended.
    if (!program.waitForStarted(-1) || !program.waitForFinished(-1))
        return outcome;
    // The exit code means something only after a normal exit; that is why the tests assert
    // exitedNormally before they look at it.
    outcome.exitedNormally = program.exitStatus() == QProcess::NormalExit;
    outcome.exitCode = program.exitCode();
    outcome.out = QString::fromLocal8Bit(program.readAllStandardOutput());
    outcome.err = QString::fromLocal8Bit(program.readAllStandardError());
    return outcome;
}

// The help as the options are declared, the usage line naming the program as it was started.
QString ExpectedHelp() {
    // KESTO_PROGRAM is a string literal joined in at compile time, the same path that
    // RunWithoutDisplay starts. The text is compared whole, so a new option or a change in wording
    // or column width has to be made here too.
    return QStringLiteral("Usage: " KESTO_PROGRAM " [options]\n"
                          "Front end for an insulation-resistance tester on a serial line.\n"
                          "\n"
                          "Options:\n"
                          "  -h, --help      Displays help on commandline options.\n"
                          "  --help-all      Displays help including Qt specific options.\n"
                          "  -v, --version   Displays version information.\n"
                          "  --lang <zh|en>  Language of the messages: zh or en.\n");
}

TEST(CommandLineTest, HelpIsPrintedWithoutADisplay) {
    for (const char* option : {"--help", "-h"}) {
        const Outcome outcome = RunWithoutDisplay({QString::fromLatin1(option)});
        ASSERT_TRUE(outcome.exitedNormally) << option << ": " << outcome.err.toStdString();
        EXPECT_EQ(outcome.exitCode, 0) << option;
        EXPECT_EQ(outcome.out.toStdString(), ExpectedHelp().toStdString()) << option;
        // A toolkit that tried to reach a display would complain on this channel, so it must stay
        // empty even when the help itself came out right.
        EXPECT_EQ(outcome.err.toStdString(), "") << option;
    }
}

TEST(CommandLineTest, VersionIsPrintedWithoutADisplay) {
    for (const char* option : {"--version", "-v"}) {
        const Outcome outcome = RunWithoutDisplay({QString::fromLatin1(option)});
        ASSERT_TRUE(outcome.exitedNormally) << option << ": " << outcome.err.toStdString();
        EXPECT_EQ(outcome.exitCode, 0) << option;
        // The version is joined in from the build: were it "1.2", the whole output would have to
        // be "Kesto 1.2" and a line end.
        EXPECT_EQ(outcome.out.toStdString(), "Kesto " KESTO_VERSION "\n") << option;
        EXPECT_EQ(outcome.err.toStdString(), "") << option;
    }
}

// The cases cover the forms a toolkit option can take: one dash or two, the value as the next
// argument or after "=", and no value at all (-reverse). None of them is among the options in
// ExpectedHelp, so a parser knowing just those would refuse them. "xcb" also needs a display once
// loaded, so help has to be answered before that.
TEST(CommandLineTest, HelpComesBeforeTheOtherOptions) {
    // --lang with a good value, and options of the toolkit, which the toolkit takes itself.
    for (const QStringList& arguments :
         {QStringList{"--lang", "en", "--help"}, QStringList{"-platform", "xcb", "--help"},
          QStringList{"--platform", "offscreen", "-reverse", "--help"},
          QStringList{"-style=Fusion", "-h"}}) {
        const Outcome outcome = RunWithoutDisplay(arguments);
        ASSERT_TRUE(outcome.exitedNormally) << arguments.join(' ').toStdString();
        EXPECT_EQ(outcome.exitCode, 0) << arguments.join(' ').toStdString();
        EXPECT_EQ(outcome.out.toStdString(), ExpectedHelp().toStdString())
            << arguments.join(' ').toStdString();
    }
}

// The message names the option without its dashes: "--bogus" is reported as 'bogus'. It goes to
// the error channel, and standard output stays empty.
TEST(CommandLineTest, AWrongOptionIsRefusedWithoutADisplay) {
    const Outcome outcome = RunWithoutDisplay({QStringLiteral("--bogus")});
    ASSERT_TRUE(outcome.exitedNormally) << outcome.err.toStdString();
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err.toStdString(), "Kesto: Unknown option 'bogus'.\n");
    EXPECT_EQ(outcome.out.toStdString(), "");
}

// The whole command line is judged before help is given: "-x" is refused although "--help" stands
// in front of it.
TEST(CommandLineTest, AWrongOptionIsRefusedEvenBesideHelp) {
    const Outcome outcome = RunWithoutDisplay({QStringLiteral("--help"), QStringLiteral("-x")});
    ASSERT_TRUE(outcome.exitedNormally) << outcome.err.toStdString();
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err.toStdString(), "Kesto: Unknown option 'x'.\n");
}

// Both spellings, value as the next argument and value after "=", must reach the same check. Here
// the option is known and has a value, and only the value is wrong.
TEST(CommandLineTest, AWrongLanguageIsRefusedWithoutADisplay) {
    for (const QStringList& arguments : {QStringList{"--lang", "de"}, QStringList{"--lang=de"}}) {
        const Outcome outcome = RunWithoutDisplay(arguments);
        ASSERT_TRUE(outcome.exitedNormally) << outcome.err.toStdString();
        EXPECT_EQ(outcome.exitCode, 1) << arguments.join(' ').toStdString();
        EXPECT_EQ(outcome.err.toStdString(), "Kesto: --lang takes zh or en\n")
            << arguments.join(' ').toStdString();
    }
}

// Differs from a wrong value: nothing follows the option, so the parser refuses it before any
// value can be checked.
TEST(CommandLineTest, LangWithoutItsValueIsRefused) {
    const Outcome outcome = RunWithoutDisplay({QStringLiteral("--lang")});
    ASSERT_TRUE(outcome.exitedNormally) << outcome.err.toStdString();
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err.toStdString(), "Kesto: Missing value after '--lang'.\n");
}

// Looks for fragments and not the whole text, because the toolkit's part of the list depends on
// the Qt in use.
TEST(CommandLineTest, HelpAllListsTheToolkitOptionsWithoutADisplay) {
    const Outcome outcome = RunWithoutDisplay({QStringLiteral("--help-all")});
    ASSERT_TRUE(outcome.exitedNormally) << outcome.err.toStdString();
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_TRUE(outcome.out.startsWith(QStringLiteral("Usage: " KESTO_PROGRAM " [options]\n")))
        << outcome.out.toStdString();
    EXPECT_TRUE(outcome.out.contains(QStringLiteral("--lang <zh|en>")));
    // The window system's own options, which only the window program knows.
    EXPECT_TRUE(outcome.out.contains(QStringLiteral("--platform <platformName[:options]>")))
        << outcome.out.toStdString();
    EXPECT_TRUE(outcome.out.contains(QStringLiteral("--qwindowgeometry <geometry>")));
}

} // namespace
