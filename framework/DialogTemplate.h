#pragma once
#include <string>
#include <vector>

namespace framework {

enum class ControlKind {
    Label,
    GroupBox,
    PushButton,
    CheckBox,
    Edit,
    MultiLineEdit,
    Listing, // read-only multi-line text that only the program writes: a run's records
    ComboBox,
    Spin,
    Icon
};

// Style flags of a control, as the window template declares them.
enum ControlStyle : unsigned {
    StyleNone = 0,
    StyleDisabled = 1u << 0,
    StyleReadOnly = 1u << 1,
    StyleNoBorder = 1u << 2,
    StyleRightAlign = 1u << 3,
    StyleOwnerDraw = 1u << 4,
    StyleAutoHScroll =
        1u << 5, // scrolls horizontally while typing; without it only what fits is taken
    StyleNoPrefix = 1u << 6, // '&' is shown as it is, not as a mnemonic
    StyleDefaultButton = 1u << 7,
    StyleTransparent = 1u << 8,
};

// One control of a dialog template; positions and sizes are in dialog units.
struct TemplateControl {
    int id; // -1 for labels and group boxes that code never addresses
    ControlKind kind;
    std::string caption;
    int x, y, width, height;
    int order; // place in the template: tab order and creation order
    unsigned style = StyleNone;
    std::vector<std::string> items = {};
};

struct DialogTemplate {
    int id;
    std::string caption;
    int width, height; // dialog units
    int pointSize;
    std::vector<TemplateControl> controls;
};

} // namespace framework
