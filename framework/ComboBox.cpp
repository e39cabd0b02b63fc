/*
 * Emits the signal first, so directly connected slots have finished before the list opens.
 */
#include "framework/ComboBox.h"

namespace framework {

void ComboBox::showPopup() {
    emit dropDown();
    QComboBox::showPopup();
}

} // namespace framework
