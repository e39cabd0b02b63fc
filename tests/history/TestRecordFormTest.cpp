// The test record form as the engineer fills it in: numbers left empty, numbers mistyped, the
// asset ID required, and the offer to fill the form from an asset's last test.
#include "app/TestRecordForm.h"
#include "history/HistoryFixture.h"
#include "history/WidgetTestSupport.h"
#include "support/FakeServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace {

// Drives a TestRecordForm through its child widgets, found by object name, and checks the
// TestRecord that Record() gives back. The fixture builds its form on first use from an
// instrument's record, a list of known IDs and a lookup of an asset's last test. Tests set the
// boxes, call OfferLastRecord() by hand, then read the record, the dialog's visibility, or the
// messages and questions that FakeServices gathered. The answer to a question has to be set in
// services.answerYes before the offer is made. Tests that need other starting records build local
// forms, which ask through the same services.
TestRecord FromInstrument() {
    TestRecord record;
    record.conditions.instrument = "ST5520,000123,V1.02";
    record.conditions.testVolts = 1000;
    return record;
}

// The motor of the history's fixture, its last test made after a repair.
TestRecord LastTestOfM7() {
    TestRecord record = history_fixture::MotorRecord(30);
    record.asset.id = "M7";
    record.conditions.purpose = TestPurpose::AfterRepair;
    // These are set so that a form opened with this record has something to lose when
    // ANewAssetStartsEmpty moves it to another asset.
    record.conditions.ambientC = 21.5;
    record.conditions.humidityPercent = 55;
    // Differs from FromInstrument()'s instrument, so that a test can tell which of the two records
    // the form kept.
    record.conditions.instrument = "ST5520,000001,V0.9";
    record.conditions.typedFactor = 1.25;
    record.conditions.notes = "Rewound in May";
    return record;
}

// GoogleTest makes a new fixture object for each test, so no message, question or logged ID
// carries over to the next one. Within a test they add up, and the counts the tests expect rest on
// that.
class TestRecordFormTest : public ::testing::Test {
protected:
    // Makes the form on the first call, so a test can prepare the services beforehand. After
    // form.reset() the next call makes a fresh one; a widget pointer taken from the old form is
    // then dangling.
    TestRecordForm& Form() {
        if (!form)
            form = std::make_unique<TestRecordForm>(
                FromInstrument(),
                [] {
                    return std::vector<std::string>{"M7", "C12"};
                },
                [this](const std::string& id) {
                    // Logged before the answer is chosen, so that an ID without a last test, such
                    // as X1, is seen to have been asked for too.
                    asked.push_back(id);
                    return id == "M7" ? std::optional(LastTestOfM7()) : std::nullopt;
                });
        return *form;
    }
    // Gives null when no QLineEdit has that object name. The notes are a QPlainTextEdit and the
    // kind is a QComboBox, so neither is found here.
    QLineEdit* Box(const char* name) { return Form().findChild<QLineEdit*>(name); }
    // The assertion leaves only this function, so after a wrong name the test records a failure
    // and goes on. setText() does not emit editingFinished, which is why tests call
    // OfferLastRecord() themselves.
    void Type(const char* name, const QString& text) {
        ASSERT_TRUE(Box(name)) << name;
        Box(name)->setText(text);
    }

    // Members are destroyed in reverse order: the form goes first, while the services and the list
    // that its lookup writes to still exist. Keep the form last.
    FakeServices services;
    std::vector<std::string> asked;
    std::unique_ptr<TestRecordForm> form;
};

TEST_F(TestRecordFormTest, EmptyNumberBoxesAreNotGivenAndTypedOnesAreRead) {
    // The blanks around the ID must be cut off: what is read back is "M9".
    Type("assetId", "  M9 ");
    const std::optional<TestRecord> empty = Form().Record();
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->asset.id, "M9");
    // An empty box has to read as no value and not as 0, because 0 is a figure that can be typed,
    // as the humidity case below does.
    EXPECT_FALSE(empty->asset.ratedKv);
    EXPECT_FALSE(empty->conditions.ambientC);
    EXPECT_FALSE(empty->conditions.insulationC);
    EXPECT_FALSE(empty->conditions.humidityPercent);
    EXPECT_FALSE(empty->conditions.typedFactor);
    EXPECT_TRUE(empty->conditions.calibrationDue.empty());

    struct Case {
        const char* box;
        QString text;
        double expected;
    };
    // Between them these cover a minus sign, surrounding blanks, a decimal comma, zero and an
    // exponent: " 38,5 " must read as 38.5 and "1e0" as 1.
    const Case cases[] = {{"ratedKv", "6.6", 6.6},
                          {"ambientC", "-5", -5},
                          {"insulationC", " 38,5 ", 38.5},
                          {"humidity", "0", 0},
                          {"typedFactor", "1e0", 1}};
    for (const Case& c : cases)
        Type(c.box, c.text);
    const std::optional<TestRecord> typed = Form().Record();
    ASSERT_TRUE(typed);
    // In the same order as the cases, because the loop pairs read[i] with cases[i] and runs to the
    // number of cases. A new case needs its field added here, or the loop reads past the end.
    const std::optional<double> read[] = {
        typed->asset.ratedKv, typed->conditions.ambientC, typed->conditions.insulationC,
        typed->conditions.humidityPercent, typed->conditions.typedFactor};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Stops before an empty optional is dereferenced below.
        ASSERT_TRUE(read[i]) << cases[i].box;
        EXPECT_DOUBLE_EQ(*read[i], cases[i].expected) << cases[i].box;
    }
    // What the instrument said is kept, never typed.
    EXPECT_EQ(typed->conditions.instrument, "ST5520,000123,V1.02");
    EXPECT_EQ(typed->conditions.testVolts, 1000);
}

TEST_F(TestRecordFormTest, ABoxThatHoldsNoNumberIsRefusedWithItsName) {
    // The box's object name, the text put in it, and the label by which the message must call it.
    struct Case {
        const char* box;
        QString text;
        const char* named;
    };
    // Two kinds of refusal: text that is not a number as a whole, such as "6.6 kV" or "1..2", and
    // a value that parses but cannot be used, such as a humidity of 140 or a factor of 0. "nan" is
    // here because common number parsers accept it, so parsing alone does not keep it out.
    const Case cases[] = {{"ratedKv", "6.6 kV", "Rated voltage"},
                          {"ambientC", "warm", "Ambient temperature"},
                          {"insulationC", "1..2", "Insulation temperature"},
                          {"humidity", "140", "Relative humidity"},
                          {"typedFactor", "0", "Correction factor"},
                          {"typedFactor", "nan", "Correction factor"}};
    for (const Case& c : cases) {
        // Each case needs a new form and an empty message list: a bad text left from the case
        // before would be refused as well, and its message would break the count of one.
        form.reset();
        services.messages.clear();
        Type("assetId", "M9");
        Type(c.box, c.text);
        QString problem;
        EXPECT_FALSE(Form().Record(&problem)) << c.box << " " << c.text.toStdString();
        EXPECT_TRUE(problem.contains(QLatin1String(c.named))) << problem.toStdString();
        // The message quotes the text as typed, besides naming the box.
        EXPECT_TRUE(problem.contains(c.text)) << problem.toStdString();

        // Shown first, because isVisible() would be false for a dialog never opened, whatever
        // accept() did.
        Form().show();
        Form().accept();
        EXPECT_TRUE(Form().isVisible()) << "a refused record closes the form";
        ASSERT_EQ(services.messages.size(), 1u);
        // accept() must show the same words that Record() reports through its argument.
        EXPECT_EQ(services.messages[0], problem.toStdString());
    }
}

TEST_F(TestRecordFormTest, AnAssetIdIsNeededToTakeTheRecord) {
    // Blanks alone count as no ID.
    Type("assetId", "   ");
    Form().show();
    Form().accept();
    EXPECT_TRUE(Form().isVisible());
    // Asserted, not only expected, because the next line reads the first message.
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_NE(services.messages[0].find("asset ID"), std::string::npos);

    // The same form is used again: a refusal must leave it open and able to take the corrected
    // record.
    Type("assetId", "M9");
    Form().accept();
    EXPECT_FALSE(Form().isVisible());
    EXPECT_EQ(Form().result(), QDialog::Accepted);
}

TEST_F(TestRecordFormTest, AKnownAssetOffersItsLastTestAndFillsTheFormWhenTaken) {
    Type("assetId", "M7");
    Form().OfferLastRecord();
    // No answer is set in this test, so it relies on FakeServices saying yes by default.
    ASSERT_EQ(services.questions.size(), 1u);
    EXPECT_NE(services.questions[0].find("M7"), std::string::npos);
    const std::optional<TestRecord> filled = Form().Record();
    ASSERT_TRUE(filled);
    const TestRecord last = LastTestOfM7();
    EXPECT_EQ(filled->asset.description, last.asset.description);
    EXPECT_EQ(filled->asset.location, last.asset.location);
    EXPECT_EQ(filled->asset.ratedKv, last.asset.ratedKv);
    EXPECT_EQ(filled->asset.insulationClass, last.asset.insulationClass);
    EXPECT_EQ(filled->asset.winding, last.asset.winding);
    EXPECT_EQ(filled->conditions.purpose, last.conditions.purpose);
    EXPECT_EQ(filled->conditions.operatorName, last.conditions.operatorName);
    EXPECT_EQ(filled->conditions.humidityPercent, last.conditions.humidityPercent);
    EXPECT_EQ(filled->conditions.typedFactor, last.conditions.typedFactor);
    EXPECT_EQ(filled->conditions.calibrationDue, last.conditions.calibrationDue);
    EXPECT_EQ(filled->conditions.notes, last.conditions.notes);
    // The instrument of this test, not of the last one.
    EXPECT_EQ(filled->conditions.instrument, "ST5520,000123,V1.02");
    EXPECT_EQ(filled->conditions.testVolts, 1000);

    // Asked once per ID: leaving the box again does not ask again.
    Form().OfferLastRecord();
    EXPECT_EQ(services.questions.size(), 1u);
}

TEST_F(TestRecordFormTest, NoOfferForAnUnknownAssetAndNothingFilledWhenDeclined) {
    Type("assetId", "X1");
    Form().OfferLastRecord();
    // Shows that the lookup did run, so the missing question comes from its empty result and not
    // from an offer that was never tried.
    EXPECT_EQ(asked, std::vector<std::string>{"X1"});
    EXPECT_TRUE(services.questions.empty());

    // Set before the offer, which asks and acts on the answer within the one call.
    services.answerYes = false;
    Type("assetId", "M7");
    Form().OfferLastRecord();
    // Still one in all: the offer for X1 added none.
    EXPECT_EQ(services.questions.size(), 1u);
    EXPECT_TRUE(Box("description")->text().isEmpty());
    EXPECT_TRUE(Box("operator")->text().isEmpty());
}

TEST_F(TestRecordFormTest, Screenshot) {
    Type("assetId", "M7");
    Form().OfferLastRecord();
    Form().show();
    // The widths checked below are real only once the dialog has been shown and laid out; before
    // that a widget reports a default size.
    Form().adjustSize();
    SaveScreenshot(Form(), "test_record_form.png");
    // Every box is wide enough for its longest choice.
    for (QComboBox* box : Form().findChildren<QComboBox*>())
        EXPECT_GE(box->width(), box->sizeHint().width()) << box->objectName().toStdString();
}

// The boxes the form was filled with belong to that asset: another asset ID, unknown to the
// history or its last test declined, starts with them empty (who tests and why stay: they are
// the operator's); what was typed for no asset in particular stays.
TEST_F(TestRecordFormTest, ANewAssetStartsEmpty) {
    struct Case {
        const char* name;
        bool startFromM7; // the form opens with M7's record, else with the instrument's only
        const char* newId;
        bool answer;             // to the offer of the known asset's last test
        const char* description; // afterwards
        const char* notes;
    };
    // With "C12" taken, the description becomes "Feeder cable" from its own record; with it
    // declined, M7's text must be gone and nothing put in its place. In the last case the texts
    // typed before the ID survive.
    const Case cases[] = {
        {"an unknown asset after M7", true, "X1", true, "", ""},
        {"a known asset after M7, its last test declined", true, "C12", false, "", ""},
        {"a known asset after M7, its last test taken", true, "C12", true, "Feeder cable",
         "Sheath tested"},
        {"typed for no asset, then an ID", false, "X1", true, "Typed first", "Typed notes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRecord start = FromInstrument();
        if (c.startFromM7) {
            // Only the instrument is replaced. The rest of M7's record, such as its humidity of 55
            // and its factor of 1.25, is what must not reach the new asset.
            start = LastTestOfM7();
            start.conditions.instrument = FromInstrument().conditions.instrument;
        }
        // Set for every case, since the services outlive the loop's forms and would keep the
        // previous answer.
        services.answerYes = c.answer;
        // A local form and not the fixture's, because the starting record changes from case to
        // case.
        TestRecordForm form(
            start,
            [] {
                return std::vector<std::string>{"M7", "C12"};
            },
            [](const std::string& id) {
                // Holds an ID, a description and notes only, so the checks for empty fields below
                // apply to the case that takes this record too.
                TestRecord cable;
                cable.asset.id = "C12";
                cable.asset.description = "Feeder cable";
                cable.conditions.notes = "Sheath tested";
                // X1 gets no record, so no question comes up and the answer given in its cases has
                // no effect.
                return id == "C12" ? std::optional(cable) : std::nullopt;
            });
        // Typed before the ID is entered, while the form belongs to no asset.
        if (!c.startFromM7) {
            form.findChild<QLineEdit*>("description")->setText("Typed first");
            form.findChild<QPlainTextEdit*>("notes")->setPlainText("Typed notes");
        }
        form.AssetIdBox()->setText(QString::fromLatin1(c.newId));
        form.OfferLastRecord();
        const std::optional<TestRecord> record = form.Record();
        ASSERT_TRUE(record);
        EXPECT_EQ(record->asset.id, c.newId);
        EXPECT_EQ(record->asset.description, c.description);
        EXPECT_EQ(record->conditions.notes, c.notes);
        EXPECT_TRUE(record->asset.location.empty());
        EXPECT_FALSE(record->asset.ratedKv);
        EXPECT_FALSE(record->asset.insulationClass);
        EXPECT_FALSE(record->asset.winding);
        EXPECT_FALSE(record->conditions.ambientC);
        EXPECT_FALSE(record->conditions.insulationC);
        EXPECT_FALSE(record->conditions.humidityPercent);
        EXPECT_FALSE(record->conditions.typedFactor);
        // True of the declined case alone. A record that is taken brings its own operator and
        // purpose.
        if (c.startFromM7 && !c.answer) {
            EXPECT_EQ(record->conditions.operatorName, LastTestOfM7().conditions.operatorName);
            EXPECT_EQ(record->conditions.purpose, TestPurpose::AfterRepair);
        }
    }
}

// What the form gives of the asset: every detail when its boxes showed the asset's record (a
// box emptied there clears its field); otherwise only what was typed or chosen, so that a known
// asset whose last test was declined keeps what the history holds.
TEST_F(TestRecordFormTest, TheAssetsDetailsAreGivenOnlyWhereTheFormShowedOrTookThem) {
    struct Case {
        const char* name;
        bool startFromM7;
        const char* id;
        bool answer; // to the offer of the known asset's last test
        const char* typedDescription;
        int kind; // index chosen in the Kind box; -1: left as it is
        RecordFields given;
    };
    // Where the last test is declined or unknown, the expected set starts from kStatedConditions,
    // and only a detail typed or chosen is added: "Feeder 2" adds Description, the chosen kind
    // adds Kind.
    const Case cases[] = {
        {"the asset the form was filled with", true, "M7", true, "", -1, kFormFields},
        {"a known asset, its last test taken", false, "C12", true, "", -1, kFormFields},
        {"a known asset, its last test declined", false, "C12", false, "", -1, kStatedConditions},
        {"a known asset declined, a description typed", false, "C12", false, "Feeder 2", -1,
         RecordFields{RecordField::Description} | kStatedConditions},
        {"a new asset, its kind chosen", true, "X1", true, "", 1,
         RecordFields{RecordField::Kind} | kStatedConditions},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services.answerYes = c.answer;
        TestRecordForm form(
            c.startFromM7 ? LastTestOfM7() : FromInstrument(),
            [] {
                return std::vector<std::string>{"M7", "C12"};
            },
            [](const std::string& id) {
                TestRecord cable;
                cable.asset.id = "C12";
                cable.asset.description = "Feeder cable";
                return id == "C12" ? std::optional(cable) : std::nullopt;
            });
        form.AssetIdBox()->setText(QString::fromLatin1(c.id));
        form.OfferLastRecord();
        // An empty text here means that the case leaves the box alone. Typing comes after the
        // offer, because settling on another asset empties the boxes.
        if (*c.typedDescription)
            form.findChild<QLineEdit*>("description")->setText(c.typedDescription);
        if (c.kind >= 0)
            form.findChild<QComboBox*>("kind")->setCurrentIndex(c.kind);
        const std::optional<TestRecord> record = form.Record();
        ASSERT_TRUE(record);
        // The whole set has to match: a field given too many fails as much as one missing.
        EXPECT_TRUE(record->given == c.given);
    }
}

// "Keep for the next runs" is offered for the window's runs only, and says what was ticked.
TEST_F(TestRecordFormTest, KeepForTheNextRunsIsOfferedAndRead) {
    auto* keep = Form().findChild<QCheckBox*>("keep");
    ASSERT_TRUE(keep);
    // isHidden() and not isVisible(), because the form is not shown yet and isVisible() would be
    // false even for an offered box.
    EXPECT_TRUE(keep->isHidden()) << "not offered: an import";
    // Ticked from code while hidden, to show that Kept() looks at the offer as well as at the
    // tick.
    keep->setChecked(true);
    EXPECT_FALSE(Form().Kept()) << "a box not offered keeps nothing";

    // Each start is turned round before reading: offered unticked and then ticked must give true.
    // A Kept() that merely returned the offered value would fail.
    for (const bool kept : {false, true}) {
        Form().OfferKeep(kept);
        EXPECT_FALSE(keep->isHidden());
        EXPECT_EQ(keep->isChecked(), kept);
        keep->setChecked(!kept);
        EXPECT_EQ(Form().Kept(), !kept);
    }
    Type("assetId", "M7");
    Form().OfferLastRecord();
    Form().OfferKeep(true);
    Form().show();
    Form().adjustSize();
    SaveScreenshot(Form(), "test_record_form_keep.png");
}

} // namespace
