/*
 * Lays out a dialog of asset, test and instrument boxes, fills them from a TestRecord and reads
 * them back into a new one. The constructor runs Build and then Fill, since Fill writes to the
 * widgets that Build makes. Record does the reading and checking, and accept closes the dialog
 * only when Record succeeds. Two IDs steer what a change of asset does: m_askedFor stops the same
 * offer from coming twice in a row, and m_filledFrom tells whose record the boxes were filled
 * from, which decides when they are emptied and how Record marks the fields it returns.
 */
#include "app/TestRecordForm.h"

#include "app/RecordWords.h"
#include "framework/Services.h"
#include "framework/TextCodec.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// The date edit's lowest date stands for "no date given".
const QDate kNoDate(2000, 1, 1);
// The data of a combo box's "not given" row. It must differ from every enumerator stored as a
// row's data, or that choice would read back as no choice.
constexpr int kNotGiven = -1;

// Selects by the row's data, not by its position, so the rows can be reordered. An empty choice
// looks for the kNotGiven row, which only the class and winding boxes have. For a value that no
// row holds, findData returns -1 and the box is left with nothing selected.
template <typename Choice> void SelectChoice(QComboBox* box, std::optional<Choice> choice) {
    box->setCurrentIndex(box->findData(choice ? static_cast<int>(*choice) : kNotGiven));
}

// The reverse of SelectChoice. The kind and purpose boxes have no kNotGiven row, so for them the
// result always holds a value and Record can dereference it unchecked.
template <typename Choice> std::optional<Choice> ChosenOf(const QComboBox* box) {
    const int value = box->currentData().toInt();
    if (value == kNotGiven)
        return std::nullopt;
    return static_cast<Choice>(value);
}

// Ten significant digits, so 13.8 shows as 13.8 without the tail of its binary form. A number with
// more digits is rounded here, and the rounded one is what Record reads back.
QString NumberText(const std::optional<double>& number) {
    return number ? QString::number(*number, 'g', 10) : QString();
}

} // namespace

// m_given has to be set before the body runs, because Fill takes the instrument's identity and
// test voltage from it.
TestRecordForm::TestRecordForm(const TestRecord& record, AssetIds assetIds, LastRecord lastRecord,
                               QWidget* parent)
    : QDialog(parent), m_assetIds(std::move(assetIds)), m_lastRecord(std::move(lastRecord)),
      m_given(record) {
    setWindowTitle(tr("Test record"));
    Build();
    Fill(record);
    // The record's own asset counts as already asked for and as the source of the boxes, so
    // leaving its ID unchanged brings no offer and empties nothing. With an empty ID both stay
    // empty and the boxes count as typed.
    m_askedFor = record.asset.id;
    m_filledFrom = record.asset.id;
}

// Files the box with its name and inclusive limits in m_numbers, where Box looks them up again. A
// line edit made without this call has no entry there.
QLineEdit* TestRecordForm::AddNumberBox(const QString& name, double least, double most) {
    auto* edit = new QLineEdit(this);
    edit->setPlaceholderText(NotGivenText());
    m_numbers.push_back({edit, name, least, most});
    return edit;
}

void TestRecordForm::Build() {
    m_assetId = new QLineEdit(this);
    m_assetId->setPlaceholderText(tr("required to store the test"));
    QStringList known;
    // Calling an empty std::function throws, so a form given no source of IDs completes nothing
    // instead. The list is read once, while the form is built.
    if (m_assetIds)
        for (const std::string& id : m_assetIds())
            known << framework::ToQString(id);
    auto* completer = new QCompleter(known, this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    // Matches anywhere in the ID: typing 12 also finds PUMP-12.
    completer->setFilterMode(Qt::MatchContains);
    m_assetId->setCompleter(completer);
    // Picking from the list and leaving the box can both report one change of ID; m_askedFor turns
    // the second call into nothing. The qOverload is needed because activated also exists for a
    // model index.
    connect(completer, qOverload<const QString&>(&QCompleter::activated), this,
            [this] { OfferLastRecord(); });
    connect(m_assetId, &QLineEdit::editingFinished, this, [this] { OfferLastRecord(); });

    m_description = new QLineEdit(this);
    m_location = new QLineEdit(this);
    m_kind = new QComboBox(this);
    for (const AssetKind kind :
         {AssetKind::RotatingMachine, AssetKind::Cable, AssetKind::Transformer, AssetKind::Other})
        m_kind->addItem(KindText(kind), static_cast<int>(kind));
    // The lower limit is above zero, so a typed 0 is refused; a voltage that is not known is left
    // empty.
    m_ratedKv = AddNumberBox(tr("Rated voltage"), 0.001, 1000);
    m_class = new QComboBox(this);
    m_class->addItem(NotGivenText(), kNotGiven);
    for (const InsulationClass c :
         {InsulationClass::A, InsulationClass::B, InsulationClass::F, InsulationClass::H})
        m_class->addItem(InsulationClassText(c), static_cast<int>(c));
    m_winding = new QComboBox(this);
    m_winding->addItem(NotGivenText(), kNotGiven);
    for (const WindingType winding :
         {WindingType::Pre1970OrField, WindingType::FormWoundAc, WindingType::RandomOrLowVoltage})
        m_winding->addItem(WindingText(winding), static_cast<int>(winding));
    m_winding->setToolTip(tr("The row of the IEEE 43-2013 table of minimum insulation "
                             "resistance that applies to the winding"));

    m_purpose = new QComboBox(this);
    for (const TestPurpose purpose : {TestPurpose::Commissioning, TestPurpose::Routine,
                                      TestPurpose::AfterRepair, TestPurpose::Troubleshooting})
        m_purpose->addItem(PurposeText(purpose), static_cast<int>(purpose));
    m_operator = new QLineEdit(this);
    m_ambient = AddNumberBox(tr("Ambient temperature"), -100, 300);
    m_insulation = AddNumberBox(tr("Insulation temperature"), -100, 300);
    m_humidity = AddNumberBox(tr("Relative humidity"), 0, 100);
    m_factor = AddNumberBox(tr("Correction factor"), 1e-6, 1e6);
    m_factor->setToolTip(tr("A factor typed here is used instead of the one computed from the "
                            "insulation temperature"));
    m_notes = new QPlainTextEdit(this);
    // Without this, Tab would put a tab character into the notes instead of moving on to the next
    // box.
    m_notes->setTabChangesFocus(true);
    m_notes->setMinimumHeight(m_notes->fontMetrics().lineSpacing() * 4);

    m_instrument = new QLineEdit(this);
    m_instrument->setReadOnly(true);
    m_testVolts = new QLineEdit(this);
    m_testVolts->setReadOnly(true);
    m_calibrationDue = new QDateEdit(this);
    m_calibrationDue->setCalendarPopup(true);
    m_calibrationDue->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // Qt shows the special value text only while the date equals the minimum, so the minimum has
    // to be kNoDate. That day therefore cannot be given as a real due date: Record reads it as
    // none.
    m_calibrationDue->setMinimumDate(kNoDate);
    m_calibrationDue->setSpecialValueText(NotGivenText());

    // Names by which tests and accessibility tools find the boxes.
    const std::pair<QWidget*, const char*> names[] = {{m_assetId, "assetId"},
                                                      {m_description, "description"},
                                                      {m_location, "location"},
                                                      {m_kind, "kind"},
                                                      {m_ratedKv, "ratedKv"},
                                                      {m_class, "insulationClass"},
                                                      {m_winding, "winding"},
                                                      {m_purpose, "purpose"},
                                                      {m_operator, "operator"},
                                                      {m_ambient, "ambientC"},
                                                      {m_insulation, "insulationC"},
                                                      {m_humidity, "humidity"},
                                                      {m_factor, "typedFactor"},
                                                      {m_notes, "notes"},
                                                      {m_instrument, "instrument"},
                                                      {m_testVolts, "testVolts"},
                                                      {m_calibrationDue, "calibrationDue"}};
    for (const auto& [widget, name] : names)
        widget->setObjectName(QLatin1String(name));

    auto* asset = new QGroupBox(tr("Asset"), this);
    auto* assetForm = new QFormLayout(asset);
    assetForm->addRow(tr("Asset ID:"), m_assetId);
    assetForm->addRow(tr("Description:"), m_description);
    assetForm->addRow(tr("Location:"), m_location);
    assetForm->addRow(tr("Kind:"), m_kind);
    assetForm->addRow(tr("Rated voltage (kV):"), m_ratedKv);
    assetForm->addRow(tr("Insulation class:"), m_class);
    assetForm->addRow(tr("Winding type:"), m_winding);

    auto* test = new QGroupBox(tr("Test"), this);
    auto* testForm = new QFormLayout(test);
    testForm->addRow(tr("Purpose:"), m_purpose);
    testForm->addRow(tr("Operator:"), m_operator);
    testForm->addRow(tr("Ambient temperature (°C):"), m_ambient);
    testForm->addRow(tr("Insulation temperature (°C):"), m_insulation);
    testForm->addRow(tr("Relative humidity (%):"), m_humidity);
    testForm->addRow(tr("Correction factor:"), m_factor);
    testForm->addRow(tr("Notes:"), m_notes);

    auto* instrument = new QGroupBox(tr("Instrument"), this);
    auto* instrumentForm = new QFormLayout(instrument);
    instrumentForm->addRow(tr("Identity:"), m_instrument);
    instrumentForm->addRow(tr("Test voltage (V):"), m_testVolts);
    instrumentForm->addRow(tr("Calibration due:"), m_calibrationDue);

    m_keep = new QCheckBox(tr("Keep for the next runs"), this);
    m_keep->setObjectName(QStringLiteral("keep"));
    m_keep->setToolTip(tr("Unticked, the record applies to the next run only, and the runs after "
                          "it stay in their journals until a record is given again"));
    // Stays hidden until OfferKeep is called, and until then Kept answers false.
    m_keep->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TestRecordForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TestRecordForm::reject);

    // The default policy depends on the platform's style, and some keep fields at their size hint;
    // this lets the boxes widen with the dialog everywhere.
    for (QFormLayout* form : {assetForm, testForm, instrumentForm})
        form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    auto* columns = new QGridLayout;
    columns->addWidget(asset, 0, 0);
    columns->addWidget(instrument, 1, 0);
    columns->addWidget(test, 0, 1, 2, 1);
    // Row 2 holds nothing. Its stretch takes the spare height, so the groups are not pulled apart
    // in a tall window.
    columns->setRowStretch(2, 1);
    columns->setColumnStretch(0, 1);
    columns->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_keep);
    bottom->addWidget(buttons, 1);
    layout->addLayout(bottom);
}

// An empty field of the record clears its box. m_askedFor and m_filledFrom are left to the
// constructor and OfferLastRecord, which set them after the call. Setting the ID's text does not
// emit editingFinished, so filling brings on no further offer.
void TestRecordForm::Fill(const TestRecord& record) {
    const Asset& asset = record.asset;
    const TestConditions& conditions = record.conditions;
    m_assetId->setText(framework::ToQString(asset.id));
    m_description->setText(framework::ToQString(asset.description));
    m_location->setText(framework::ToQString(asset.location));
    SelectChoice(m_kind, std::optional(asset.kind));
    m_ratedKv->setText(NumberText(asset.ratedKv));
    SelectChoice(m_class, asset.insulationClass);
    SelectChoice(m_winding, asset.winding);
    SelectChoice(m_purpose, std::optional(conditions.purpose));
    m_operator->setText(framework::ToQString(conditions.operatorName));
    m_ambient->setText(NumberText(conditions.ambientC));
    m_insulation->setText(NumberText(conditions.insulationC));
    m_humidity->setText(NumberText(conditions.humidityPercent));
    m_factor->setText(NumberText(conditions.typedFactor));
    m_notes->setPlainText(framework::ToQString(conditions.notes));
    // The instrument's own words stay those it gave now, whatever an older record says.
    m_instrument->setText(framework::ToQString(m_given.conditions.instrument));
    m_testVolts->setText(NumberText(m_given.conditions.testVolts));
    // An empty or unreadable date gives an invalid QDate, which falls back to kNoDate and shows as
    // not given.
    const QDate due =
        QDate::fromString(framework::ToQString(conditions.calibrationDue), Qt::ISODate);
    m_calibrationDue->setDate(due.isValid() ? due : kNoDate);
}

// The result is dereferenced without a check, so the edit must come from AddNumberBox. Only Build
// adds entries, so the reference stays valid once the form is built.
const TestRecordForm::NumberBox& TestRecordForm::Box(const QLineEdit* edit) const {
    return *std::find_if(m_numbers.begin(), m_numbers.end(),
                         [edit](const NumberBox& box) { return box.edit == edit; });
}

// The number is reset first, so an empty box and a refused one both leave it without a value; the
// return value tells them apart. A comma is always a decimal sign: 13,8 reads as 13.8 and 1,234 as
// 1.234, while 1,234.5 becomes 1.234.5 and is refused.
bool TestRecordForm::ReadNumber(const NumberBox& box, std::optional<double>& number,
                                QString* problem) {
    const QString text = box.edit->text().trimmed();
    number.reset();
    if (text.isEmpty())
        return true;
    bool ok = false;
    // A decimal comma is taken as well as a point: both are usual where the form is filled in.
    const double value = QString(text).replace(u',', u'.').toDouble(&ok);
    ok = ok && std::isfinite(value);
    if (ok && value >= box.least && value <= box.most) {
        number = value;
        return true;
    }
    // At this point ok still tells the two failures apart: 120 in the humidity box parsed and is
    // outside 0 to 100, while "dry" did not parse. Both messages fill their places in one arg()
    // call, so a %1 typed in the box is quoted as it stands.
    if (problem)
        *problem =
            ok ? tr("%1: %2 is outside %3 to %4.")
                     .arg(box.name, text, QString::number(box.least), QString::number(box.most))
               : tr("%1: \"%2\" is not a number. Leave the box empty when the value is "
                    "not known.")
                     .arg(box.name, text);
    return false;
}

// Starts from a copy of m_given, so whatever has no box, and the instrument's identity and voltage
// shown read-only, come through unchanged. It changes nothing in the form and can be called
// repeatedly.
std::optional<TestRecord> TestRecordForm::Record(QString* problem) const {
    TestRecord record = m_given;
    Asset& asset = record.asset;
    TestConditions& conditions = record.conditions;
    asset.id = m_assetId->text().trimmed().toStdString();
    if (asset.id.empty()) {
        if (problem)
            *problem = tr("The asset ID is needed to store the test.");
        return std::nullopt;
    }
    const std::pair<QLineEdit*, std::optional<double>*> numbers[] = {
        {m_ratedKv, &asset.ratedKv},
        {m_ambient, &conditions.ambientC},
        {m_insulation, &conditions.insulationC},
        {m_humidity, &conditions.humidityPercent},
        {m_factor, &conditions.typedFactor}};
    // Stops at the first box that cannot be read, so the operator is told of one problem at a
    // time, in the order of the list above.
    for (const auto& [edit, number] : numbers)
        if (!ReadNumber(Box(edit), *number, problem))
            return std::nullopt;
    asset.description = m_description->text().trimmed().toStdString();
    asset.location = m_location->text().trimmed().toStdString();
    asset.kind = *ChosenOf<AssetKind>(m_kind);
    asset.insulationClass = ChosenOf<InsulationClass>(m_class);
    asset.winding = ChosenOf<WindingType>(m_winding);
    conditions.purpose = *ChosenOf<TestPurpose>(m_purpose);
    conditions.operatorName = m_operator->text().trimmed().toStdString();
    conditions.notes = m_notes->toPlainText().trimmed().toStdString();
    const QDate due = m_calibrationDue->date();
    conditions.calibrationDue =
        due == kNoDate ? std::string() : due.toString(Qt::ISODate).toStdString();
    // Boxes that never showed this asset's record (a new asset, or a known one whose last test
    // was declined) give only what was typed or chosen in them: one left empty keeps what the
    // history holds of the asset, never erases it.
    if (asset.id != m_filledFrom)
        record.given = TypedDetails(asset) | kStatedConditions;
    // When the ID is the one the boxes were filled from, given stays as it was in m_given.
    return record;
}

// Works on the asset Record has just read from the boxes. Kind has no "not given" row, so it
// counts as given only when it differs from a new Asset's kind; leaving it at that default marks
// nothing.
RecordFields TestRecordForm::TypedDetails(const Asset& asset) {
    RecordFields typed;
    const std::pair<bool, RecordField> details[] = {
        {!asset.description.empty(), RecordField::Description},
        {!asset.location.empty(), RecordField::Location},
        {asset.kind != Asset{}.kind, RecordField::Kind},
        {asset.ratedKv.has_value(), RecordField::RatedKv},
        {asset.insulationClass.has_value(), RecordField::InsulationClass},
        {asset.winding.has_value(), RecordField::Winding}};
    for (const auto& [given, field] : details)
        if (given)
            typed.Add(field);
    return typed;
}

// The record built here serves only as the check and is not kept.
void TestRecordForm::accept() {
    QString problem;
    if (!Record(&problem)) {
        framework::MessageBox(this, problem);
        return;
    }
    QDialog::accept();
}

// With boxes filled from M-1 and the ID changed to M-2, the asset boxes are emptied and M-2 is
// looked up. A yes fills them and sets m_filledFrom to M-2; a no leaves it empty, so Record then
// marks only typed details. The ID is noted before the question, since the question takes the
// focus and may bring editingFinished again.
void TestRecordForm::OfferLastRecord() {
    const std::string id = m_assetId->text().trimmed().toStdString();
    if (id.empty() || id == m_askedFor)
        return;
    // Asked once per ID, whatever the answer.
    m_askedFor = id;
    // Done before the lookup, so that the old asset's details are gone even when the new ID is
    // unknown or the offer is declined. With m_filledFrom empty the boxes hold typed text only,
    // and that is kept.
    if (!m_filledFrom.empty() && m_filledFrom != id) {
        EmptyAssetBoxes();
        m_filledFrom.clear();
    }
    if (!m_lastRecord)
        return;
    const std::optional<TestRecord> last = m_lastRecord(id);
    if (!last || !framework::AskYesNo(this, tr("The history knows asset %1. Fill the form from "
                                               "its last test?")
                                                .arg(framework::ToQString(id))))
        return;
    Fill(*last);
    m_filledFrom = id;
}

// The temperatures, humidity, factor and notes go too, since they came from the other asset's
// test.
void TestRecordForm::EmptyAssetBoxes() {
    for (QLineEdit* box :
         {m_description, m_location, m_ratedKv, m_ambient, m_insulation, m_humidity, m_factor})
        box->clear();
    SelectChoice(m_kind, std::optional(Asset{}.kind));
    // The type is spelled out because it cannot be deduced from nullopt.
    SelectChoice<InsulationClass>(m_class, std::nullopt);
    SelectChoice<WindingType>(m_winding, std::nullopt);
    m_notes->clear();
}

void TestRecordForm::OfferKeep(bool kept) {
    m_keep->setChecked(kept);
    m_keep->show();
}

// isHidden is true only for a box hidden explicitly, whereas isVisible would also be false once
// the dialog has closed, when the answer is still wanted.
bool TestRecordForm::Kept() const {
    return !m_keep->isHidden() && m_keep->isChecked();
}
