/*
 * Lets the user edit where the history is kept and two figures used in judging it. The constructor
 * fills the boxes, Settings reads them back and checks the database text, and accept runs that
 * check before it closes the dialog. Nothing is saved here: whoever opened the form has to fetch
 * the result from Settings.
 */
#include "app/HistorySettingsForm.h"

#include "framework/Services.h"
#include "history/HistoryStore.h"
#include "history/StoreLocation.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>
#include <cstdlib>

namespace {

QLabel* Note(const QString& text, QWidget* parent) {
    auto* note = new QLabel(text, parent);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: #505050"));
    return note;
}

} // namespace

HistorySettingsForm::HistorySettingsForm(const HistorySettings& settings, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(tr("History settings"));

    m_database = new QLineEdit(QString::fromStdString(settings.database), this);
    m_database->setObjectName(QStringLiteral("database"));
    m_database->setPlaceholderText(tr("history.sqlite in the data folder"));
    m_database->setToolTip(
        tr("Empty for %1; a SQLite file; or a PostgreSQL database as "
           "postgresql://user@host:port/name. A password is never written here: libpq's "
           "password file (~/.pgpass) or a service file gives it.")
            .arg(QString::fromStdString(HistoryStore::DefaultLocation())));
    m_database->setMinimumWidth(m_database->fontMetrics().averageCharWidth() * 48);

    // Wide enough for any insulation a test engineer meets, from a frozen site to an oven.
    m_referenceC = new QDoubleSpinBox(this);
    m_referenceC->setObjectName(QStringLiteral("otherReferenceC"));
    // The range and decimals come before the value, because a spin box fits a value to the limits
    // it has at that moment: the default minimum of 0 would turn -10 into 0.
    m_referenceC->setRange(-40, 100);
    m_referenceC->setDecimals(1);
    m_referenceC->setSuffix(QStringLiteral(" °C"));
    m_referenceC->setValue(settings.otherReferenceC);

    m_sharePercent = new QSpinBox(this);
    m_sharePercent->setObjectName(QStringLiteral("baselineShare"));
    m_sharePercent->setRange(1, 100);
    m_sharePercent->setSuffix(QStringLiteral(" %"));
    // The share is a fraction, the box holds whole percents. Rounding matters: 0.29 * 100 falls
    // just short of 29 and a plain cast would give 28. A finer share such as 0.333 comes back as
    // 0.33.
    m_sharePercent->setValue(static_cast<int>(std::lround(settings.baselineShare * 100)));

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(tr("Database:"), m_database);
    const char* fromEnvironment = std::getenv("KESTO_DATABASE");
    // A variable that is set but empty counts as not set.
    if (fromEnvironment && *fromEnvironment) {
        // A disabled box keeps its text, so Settings still checks and returns it.
        m_database->setEnabled(false);
        form->addRow(
            QString(),
            Note(tr("KESTO_DATABASE is set: the history is kept in %1 while it is.")
                     .arg(QString::fromStdString(ParseStoreLocation(fromEnvironment).shown)),
                 this));
    }
    form->addRow(tr("Reference temperature of cables, transformers and other kinds:"),
                 m_referenceC);
    form->addRow(QString(),
                 Note(tr("Rotating machines are corrected to 40 °C, as IEEE 43-2013 asks."), this));
    form->addRow(tr("Flag a test below this share of the baseline's corrected R at 1 min:"),
                 m_sharePercent);
    form->addRow(QString(), Note(tr("This share is this program's choice, not a figure of any "
                                    "standard."),
                                 this));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &HistorySettingsForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &HistorySettingsForm::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// The problem text is written on failure alone, and the pointer may be null.
std::optional<HistorySettings> HistorySettingsForm::Settings(QString* problem) const {
    HistorySettings settings;
    settings.database = m_database->text().trimmed().toStdString();
    // An empty text asks for the default location, so there is nothing to parse.
    if (!settings.database.empty()) {
        const std::string error = ParseStoreLocation(settings.database).error;
        if (!error.empty()) {
            if (problem)
                *problem =
                    tr("This database cannot be used: %1").arg(QString::fromStdString(error));
            return std::nullopt;
        }
    }
    settings.otherReferenceC = m_referenceC->value();
    // The reverse of the constructor's step: 80 gives 0.8.
    settings.baselineShare = m_sharePercent->value() / 100.0;
    return settings;
}

// The settings themselves are dropped here; what counts is whether there are any. Returning
// without QDialog::accept() leaves the dialog open with its entries intact.
void HistorySettingsForm::accept() {
    QString problem;
    if (!Settings(&problem)) {
        framework::MessageBox(this, problem);
        return;
    }
    QDialog::accept();
}
