// The program's messages as the operator reads them in each language: chosen from the locale the
// way the program chooses, shown by the real controller, pictured for a look by eye.
#include "app/KestoDlg.h"
#include "app/Language.h"
#include "framework/Services.h"
#include "support/FakeServices.h"
#include "support/SimulatorProcess.h"
#include "ui/ControlIds.h"

#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The language a test asks for, and the source texts again after it (the tests' own language).
class ScopedLanguage {
public:
    explicit ScopedLanguage(Language language) { EXPECT_TRUE(UseLanguage(language)); }
    ~ScopedLanguage() { UseLanguage(Language::Source); }
    ScopedLanguage(const ScopedLanguage&) = delete;
    ScopedLanguage& operator=(const ScopedLanguage&) = delete;
};

// The language a process started with only LANG set would pick.
Language LanguageUnderLang(const std::string& lang) {
    return LanguageFromEnvironment(
        [&](const char* name) { return std::string(name) == "LANG" ? lang : std::string(); });
}

struct LocaleCase {
    const char* lang;
    const char* refusal; // the refused identity's message, byte for byte
};

std::ostream& operator<<(std::ostream& out, const LocaleCase& c) {
    return out << "LANG=" << c.lang;
}

class RefusedIdentity : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(RefusedIdentity, ReadsInTheLanguageOfTheLocale) {
    const ScopedLanguage language(LanguageUnderLang(GetParam().lang));
    FakeServices services;
    CKestoDlg dlg;
    dlg.Create();
    SimulatorProcess simulator({"--wrong-identity"});
    dlg.m_strPort = simulator.Link();
    dlg.OnButtonOpen();
    ASSERT_TRUE(RunEventsUntil([&] { return !services.messages.empty(); }, 10000));
    EXPECT_EQ(services.messages, std::vector<std::string>{GetParam().refusal});
    EXPECT_FALSE(dlg.m_pCom->IsOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Locales, RefusedIdentity,
    ::testing::Values(LocaleCase{"en_US.UTF-8",
                                 "Wrong reply. Check the baud rate and the cable connection!"},
                      LocaleCase{"zh_CN.UTF-8", "返回错误，检查波特率设置和电缆连接!"},
                      LocaleCase{"C", "返回错误，检查波特率设置和电缆连接!"}));

// Message boxes and questions pictured as the real ones look, instead of being shown.
class PicturedServices : public FakeServices {
public:
    PicturedServices() {
        framework::Services& s = framework::GetServices();
        s.messageBox = [this](QWidget* owner, const std::string& text) {
            messages.push_back(text);
            Picture(owner, text, false);
        };
        s.askYesNo = [this](QWidget* owner, const std::string& text) {
            questions.push_back(text);
            Picture(owner, text, true);
            return false;
        };
    }
    std::vector<QImage> pictures;

private:
    void Picture(QWidget* owner, const std::string& text, bool question) {
        const std::unique_ptr<QMessageBox> box = framework::MakeMessageBox(owner, text, question);
        box->show();
        pictures.push_back(box->grab().toImage());
        box->hide();
    }
};

QImage Stacked(const std::vector<QImage>& pictures) {
    int width = 0;
    int height = 0;
    for (const QImage& picture : pictures) {
        width = std::max(width, picture.width());
        height += picture.height() + 8;
    }
    QImage sheet(width, height, QImage::Format_RGB32);
    sheet.fill(Qt::darkGray);
    QPainter painter(&sheet);
    int y = 0;
    for (const QImage& picture : pictures) {
        painter.drawImage(0, y, picture);
        y += picture.height() + 8;
    }
    return sheet;
}

struct ScreenshotCase {
    Language language;
    const char* name;
    const char* portRefusal;
};

std::ostream& operator<<(std::ostream& out, const ScreenshotCase& c) {
    return out << c.name;
}

class MessageScreenshots : public ::testing::TestWithParam<ScreenshotCase> {};

// Brings up the messages that need no instrument, in turn, and writes them as one picture.
TEST_P(MessageScreenshots, ShowEveryBoxInTheLanguage) {
    const ScopedLanguage language(GetParam().language);
    PicturedServices services;
    CKestoDlg dlg;
    dlg.Create();
    dlg.show();

    dlg.m_strPort = "/nonexistent/ttyKESTO";
    dlg.OnButtonOpen();
    dlg.m_strUpper = "200000";
    dlg.UpdateData(false);
    dlg.OnButtonUset();
    dlg.SetDlgItemText(IDC_EDIT_INTERVAL, "0"); // as if typed: the box checks it at once
    dlg.m_bRecordsUnsaved = true;
    dlg.close(); // the close box asks first, and the answer is No
    EXPECT_TRUE(dlg.isVisible());

    ASSERT_EQ(services.messages.size(), 3u);
    EXPECT_EQ(services.messages[0], GetParam().portRefusal);
    ASSERT_EQ(services.pictures.size(), 4u);
    const QString dir = QStringLiteral(KESTO_TEST_OUTPUT_DIR "/screenshots");
    QDir().mkpath(dir);
    dlg.OnButtonPanel();
    EXPECT_TRUE(
        dlg.grab().toImage().save(dir + QStringLiteral("/main-%1.png").arg(GetParam().name)));
    EXPECT_TRUE(Stacked(services.pictures)
                    .save(dir + QStringLiteral("/messages-%1.png").arg(GetParam().name)));
}

INSTANTIATE_TEST_SUITE_P(
    Languages, MessageScreenshots,
    ::testing::Values(ScreenshotCase{Language::Source, "zh", "串口不存在或者被占用"},
                      ScreenshotCase{Language::English, "en",
                                     "The serial port does not exist or is in use"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LanguageOption, TheProgramRefusesALanguageItDoesNotHave) {
    QProcess program;
    program.start(QStringLiteral(KESTO_PROGRAM), {QStringLiteral("--lang"), QStringLiteral("fr")});
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_TRUE(program.readAllStandardError().contains("--lang takes zh or en"));
}

} // namespace
