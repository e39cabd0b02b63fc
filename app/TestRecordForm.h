#pragma once
#include "history/TestRecord.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;

// The test record form: which asset is tested, why, under which conditions. The instrument's
// identity and test voltage come from the instrument and are shown, not typed. A number box left
// empty means "not given"; anything else in it must be a number. The form knows nothing of the
// history: the asset IDs it completes and the record of an asset's last test are asked of the
// functions it is given. Boxes filled from one asset's record are emptied when the asset ID is
// changed to another: a new asset starts empty.
class TestRecordForm : public QDialog {
    Q_OBJECT
public:
    using AssetIds = std::function<std::vector<std::string>()>;
    using LastRecord = std::function<std::optional<TestRecord>(const std::string& assetId)>;

    TestRecordForm(const TestRecord& record, AssetIds assetIds, LastRecord lastRecord,
                   QWidget* parent = nullptr);

    void Fill(const TestRecord& record);
    // The record as the boxes hold it, or the reason it cannot be taken (an empty asset ID, a box
    // that holds no number).
    std::optional<TestRecord> Record(QString* problem = nullptr) const;

    // Takes the record only when it is complete; otherwise says why and stays open.
    void accept() override;

    // The asset ID was changed: what the boxes hold of another asset's record is emptied, and
    // when the ID names an asset of the history, the form offers to fill itself from that
    // asset's last test.
    void OfferLastRecord();

    // Shows "Keep for the next runs" (for a record of the runs to come), ticked when `kept`.
    void OfferKeep(bool kept);
    // Whether the record is kept for the runs after the next one.
    bool Kept() const;

    QLineEdit* AssetIdBox() const { return m_assetId; }

private:
    struct NumberBox {
        QLineEdit* edit = nullptr;
        QString name; // as the message names it
        double least = 0;
        double most = 0;
    };

    void Build();
    QLineEdit* AddNumberBox(const QString& name, double least, double most);
    // The box's number, nothing when it is empty; false when it holds anything else.
    static bool ReadNumber(const NumberBox& box, std::optional<double>& number, QString* problem);
    const NumberBox& Box(const QLineEdit* edit) const;
    // Empties the boxes of the asset and of its test's conditions; who tests, why, and the
    // instrument's boxes stay as they are.
    void EmptyAssetBoxes();
    // The asset's details that hold a value, typed or chosen.
    static RecordFields TypedDetails(const Asset& asset);

    AssetIds m_assetIds;
    LastRecord m_lastRecord;
    TestRecord m_given;       // what the instrument said, kept as it is
    std::string m_askedFor;   // the asset ID last offered (asked once per ID)
    std::string m_filledFrom; // the asset whose record the boxes hold; empty: typed only

    QLineEdit* m_assetId = nullptr;
    QLineEdit* m_description = nullptr;
    QLineEdit* m_location = nullptr;
    QComboBox* m_kind = nullptr;
    QLineEdit* m_ratedKv = nullptr;
    QComboBox* m_class = nullptr;
    QComboBox* m_winding = nullptr;
    QComboBox* m_purpose = nullptr;
    QLineEdit* m_operator = nullptr;
    QLineEdit* m_ambient = nullptr;
    QLineEdit* m_insulation = nullptr;
    QLineEdit* m_humidity = nullptr;
    QLineEdit* m_factor = nullptr;
    QLineEdit* m_instrument = nullptr;
    QLineEdit* m_testVolts = nullptr;
    QDateEdit* m_calibrationDue = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    QCheckBox* m_keep = nullptr;
    std::vector<NumberBox> m_numbers;
};
