#pragma once
#include <QComboBox>

namespace framework {

// A combo box that says when its list is about to drop down, so that the list can be filled
// anew first.
class ComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;

signals:
    void dropDown();
};

} // namespace framework
