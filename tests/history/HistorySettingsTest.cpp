// The history's settings form: what it shows, takes and refuses.
#include "app/HistorySettingsForm.h"
#include "history/WidgetTestSupport.h"
#include "support/FakeServices.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(HistorySettingsForm, ShowsTheSettingsAndReadsBackWhatWasChanged) {
    HistorySettings given;
    given.database = "/srv/history.sqlite";
    given.otherReferenceC = 15;
    given.baselineShare = 0.6;
    HistorySettingsForm form(given);
    EXPECT_EQ(form.findChild<QLineEdit*>("database")->text(), "/srv/history.sqlite");
    EXPECT_EQ(form.findChild<QDoubleSpinBox*>("otherReferenceC")->value(), 15);
    EXPECT_EQ(form.findChild<QSpinBox*>("baselineShare")->value(), 60);
    EXPECT_TRUE(AnyLabelHolds(form, "this program's choice"));
    form.adjustSize();
    SaveScreenshot(form, "history_settings.png");

    form.findChild<QLineEdit*>("database")->setText("  ");
    form.findChild<QDoubleSpinBox*>("otherReferenceC")->setValue(-5.5);
    form.findChild<QSpinBox*>("baselineShare")->setValue(35);
    const std::optional<HistorySettings> read = form.Settings();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->database, "") << "empty: the file in the data folder";
    EXPECT_EQ(read->otherReferenceC, -5.5);
    EXPECT_DOUBLE_EQ(read->baselineShare, 0.35);
}

TEST(HistorySettingsForm, ADatabaseThatCannotBeUsedIsRefusedAndTheFormStaysOpen) {
    struct Case {
        const char* database;
        const char* problem; // empty: taken
    };
    const Case cases[] = {
        {"/srv/history.sqlite", ""},
        {"sqlite:/srv/history.sqlite", ""},
        {"postgresql://kesto@db.example:5433/history", ""},
        {"postgresql://kesto@/history?host=/run/postgresql", ""},
        {"postgresql://kesto:secret@db.example/history", "password"},
        {"postgresql://kesto@db.example/history?sslmode=require;x", "not understood"},
        {"sqlite:", "no file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.database);
        FakeServices services;
        HistorySettingsForm form{HistorySettings()};
        form.findChild<QLineEdit*>("database")->setText(c.database);
        form.accept();
        if (!*c.problem) {
            EXPECT_EQ(form.result(), QDialog::Accepted);
            EXPECT_TRUE(services.messages.empty());
            continue;
        }
        EXPECT_NE(form.result(), QDialog::Accepted);
        ASSERT_EQ(services.messages.size(), 1u);
        EXPECT_NE(services.messages[0].find(c.problem), std::string::npos) << services.messages[0];
        EXPECT_EQ(services.messages[0].find("secret"), std::string::npos);
    }
}

TEST(HistorySettingsForm, TheEnvironmentsDatabaseIsShownWithoutItsPasswordAndNotEditable) {
    setenv("KESTO_DATABASE", "postgresql://team:hunter2@db.example/history", 1);
    HistorySettingsForm form{HistorySettings()};
    unsetenv("KESTO_DATABASE");
    EXPECT_FALSE(form.findChild<QLineEdit*>("database")->isEnabled());
    EXPECT_TRUE(AnyLabelHolds(form, "postgresql://team@db.example/history"));
    EXPECT_FALSE(AnyLabelHolds(form, "hunter2"));
}

} // namespace
