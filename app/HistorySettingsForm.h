#pragma once
#include "history/HistorySettings.h"

#include <QDialog>
#include <QString>
#include <optional>

class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;

// The history's settings as the engineer changes them: where the history is kept, the reference
// temperature of the kinds IEEE 43 does not fix, and the share of the baseline below which a
// test is flagged. While KESTO_DATABASE is set, it names the database and the box only shows it.
class HistorySettingsForm : public QDialog {
    Q_OBJECT
public:
    explicit HistorySettingsForm(const HistorySettings& settings, QWidget* parent = nullptr);

    // The settings as the boxes hold them, or the reason they cannot be taken (a database that
    // cannot be used, such as a URI with a password).
    std::optional<HistorySettings> Settings(QString* problem = nullptr) const;

    // Takes the settings only when they can be used; otherwise says why and stays open.
    void accept() override;

private:
    QLineEdit* m_database = nullptr;
    QDoubleSpinBox* m_referenceC = nullptr;
    QSpinBox* m_sharePercent = nullptr;
};
