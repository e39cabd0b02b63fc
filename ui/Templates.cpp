/*
 * Describes the main window and the about box as plain data: one record per control with its id,
 * kind, text, rectangle, style and, for combo boxes, list items. No widget is created here. The
 * main window's record is assembled by Build, which draws most setting captions and choices from
 * the shared setting table, while the about box is written out as literals. Both are built at the
 * first request, kept in function-local statics and handed out by const reference, so later calls
 * repeat no lookup. The about item's text is instead translated afresh on each call.
 */
#include "ui/Templates.h"
#include "ui/ControlIds.h"

#include "engine/SettingCommands.h"
#include "framework/TextCodec.h"

#include <QCoreApplication>

using namespace framework;

namespace {

// For controls that no code needs to address: the labels and all group boxes but the side panel's
// outer one. Many records share this value, so it can't serve as a key to find one control. Give a
// control an id of its own before looking it up.
constexpr int kNoId = -1;

// The captions and item lists of the settings are the shared setting table's, which the command
// line takes its keys and values from.
std::vector<std::string> Items(const ChoiceSetting* setting) {
    // The two iterators select the vector's range constructor, giving one string per table item in
    // table order, and an empty list for an empty range. The strings are copies, so the template
    // doesn't depend on the table's storage afterwards. The pointer is dereferenced as it comes,
    // so the keyword given to ChoiceWithKeyword must be one the table has.
    return {setting->items.begin(), setting->items.end()};
}

// Choices for the side panel's command box. Entries ending in a question mark are queries; the two
// :HEADER entries are the only ones that carry an argument. The list is written by hand and
// independent of the setting table, so a setting added there doesn't show up here by itself. It is
// filled during static initialisation, so Build must not run from another file's static
// initialiser, where the list might still be empty.
const std::vector<std::string> kCommandItems = {
    "*CLS",       "*ESR?",       "*IDN?",    "*RST",       ":ALARm?",  ":ANALog?",   ":BEEPer?",
    ":CLEar",     ":DAR?",       ":DATA?",   ":DMONitor?", ":DOUBle?", ":DPI?",      ":DTIMer?",
    ":HEADER ON", ":HEADER OFF", ":HEADer?", ":ILOCk",     ":ILOCk?",  ":IRT?",      ":JUDGe?",
    ":KLOCk?",    ":LOCal",      ":LOWer?",  ":MMONitor?", ":MODe?",   ":MTIMer",    ":MTIMer?",
    ":OUT?",      ":PI?",        ":RANGe?",  ":RRESult?",  ":SHORt?",  ":SMONitor?", ":SPEed?",
    ":SRESult?",  ":STARt",      ":STATe?",  ":STIMer?",   ":STOP",    ":SWITch?",   ":TSIGnal?",
    ":UPPer?",    ":VMONitor?",  ":VOLTage?"};

// Rectangles are x, y, width, height, measured from the dialog and not from the enclosing group
// box, so moving a group means moving its contents too. "Interface" at 7, 30 sized 235 x 49 ends
// at 242, 79; CLOSE at 185, 57 sized 50 x 17 ends at 235, 74, just inside. Combo boxes are taller
// than their row: Rate starts at 40 with height 50 and reaches 90, as in Windows dialog templates,
// where the height covers the dropped list. Setting keywords end in a space, which is part of the
// lookup key.
DialogTemplate Build() {
    const unsigned limitEdit = StyleRightAlign | StyleAutoHScroll;
    DialogTemplate t{IDD_KESTO_DIALOG, "Varno Sample Application", 704, 410, 9, {}};
    t.controls = {
        // Top of the left column
        {kNoId, ControlKind::Label, "Information:", 15, 13, 48, 11, 66},
        {IDC_EDIT_INFORMATION, ControlKind::Edit, "", 68, 13, 173, 14, 89,
         StyleDisabled | StyleReadOnly | StyleNoBorder},
        // Interface
        {kNoId, ControlKind::GroupBox, "Interface", 7, 30, 235, 49, 22},
        {kNoId, ControlKind::Label, "Rate", 21, 43, 17, 8, 17},
        {IDC_COMBO_RATE,
         ControlKind::ComboBox,
         "",
         67,
         40,
         48,
         50,
         19,
         StyleNone,
         {"9600", "19200", "38400"}},
        {kNoId, ControlKind::Label, "Port", 123, 41, 17, 8, 16},
        {IDC_COMBO_PORT, ControlKind::ComboBox, "", 146, 40, 80, 52, 18},
        {IDC_BUTTON_OPEN, ControlKind::PushButton, "OPEN", 128, 57, 50, 17, 20},
        {IDC_BUTTON_CLOSE, ControlKind::PushButton, "CLOSE", 185, 57, 50, 17, 21},
        {kNoId, ControlKind::Label, ChoiceWithKeyword(":OUT ")->caption, 21, 63, 33, 8, 33},
        {IDC_COMBO_DATA_OUT, ControlKind::ComboBox, "", 67, 60, 48, 50, 34, StyleNone,
         Items(ChoiceWithKeyword(":OUT "))},
        // Setting
        {kNoId, ControlKind::GroupBox, "Setting", 7, 83, 236, 318, 90},
        {kNoId, ControlKind::GroupBox, "Measurement", 14, 96, 106, 147, 63},
        {kNoId, ControlKind::Label, ChoiceWithKeyword(":VOLTAGE ")->caption, 21, 106, 29, 8, 23},
        {IDC_COMBO_VOLTAGE, ControlKind::ComboBox, "", 67, 103, 48, 54, 67, StyleNone,
         Items(ChoiceWithKeyword(":VOLTAGE "))},
        {kNoId, ControlKind::Label, ChoiceWithKeyword(":RANGE ")->caption, 21, 124, 21, 8, 27},
        {IDC_COMBO_RANGE, ControlKind::ComboBox, "", 67, 124, 48, 54, 29, StyleNone,
         Items(ChoiceWithKeyword(":RANGE "))},
        {kNoId, ControlKind::Label, ChoiceWithKeyword(":DPI ")->caption, 20, 145, 41, 8, 41},
        {IDC_COMBO_DAR_PI_IRT, ControlKind::ComboBox, "", 67, 145, 48, 50, 42, StyleNone,
         Items(ChoiceWithKeyword(":DPI "))},
        {kNoId, ControlKind::Label, ChoiceWithKeyword(":MODE ")->caption, 19, 165, 33, 8, 28},
        {IDC_COMBO_MEA_MODE, ControlKind::ComboBox, "", 67, 165, 48, 51, 30, StyleNone,
         Items(ChoiceWithKeyword(":MODE "))},
        {kNoId, ControlKind::Label, ChoiceWithKeyword(":ALARM ")->caption, 19, 186, 41, 8, 31},
        {IDC_COMBO_ALARM_MODE, ControlKind::ComboBox, "", 67, 186, 48, 56, 32, StyleNone,
         Items(ChoiceWithKeyword(":ALARM "))},
        {kNoId, ControlKind::Label, ChoiceWithKeyword(":SPEED ")->caption, 19, 207, 21, 8, 70},
        {IDC_COMBO_SPEED, ControlKind::ComboBox, "", 67, 207, 48, 56, 71, StyleNone,
         Items(ChoiceWithKeyword(":SPEED "))},
        {kNoId, ControlKind::Label, ChoiceWithKeyword(":SHORT ")->caption, 20, 226, 21, 8, 72},
        {IDC_COMBO_SHORT, ControlKind::ComboBox, "", 67, 226, 48, 56, 73, StyleNone,
         Items(ChoiceWithKeyword(":SHORT "))},
        {kNoId, ControlKind::GroupBox, "System", 129, 96, 106, 147, 64},
        {kNoId, ControlKind::Label, ChoiceWithKeyword(":BEEPER ")->caption, 134, 108, 33, 8, 74},
        {IDC_COMBO_KEY_BEEP, ControlKind::ComboBox, "", 180, 105, 48, 56, 75, StyleNone,
         Items(ChoiceWithKeyword(":BEEPER "))},
        {kNoId, ControlKind::Label, ChoiceWithKeyword(":KLOCK ")->caption, 134, 128, 33, 8, 76},
        {IDC_COMBO_KEY_LOCK, ControlKind::ComboBox, "", 180, 125, 48, 56, 77, StyleNone,
         Items(ChoiceWithKeyword(":KLOCK "))},
        {kNoId, ControlKind::Label, ChoiceWithKeyword(":DOUBLE ")->caption, 133, 146, 25, 8, 100},
        {IDC_COMBO_DOUBLE, ControlKind::ComboBox, "", 179, 143, 48, 56, 101, StyleNone,
         Items(ChoiceWithKeyword(":DOUBLE "))},
        {kNoId, ControlKind::Label, ChoiceWithKeyword(":SWITCH ")->caption, 134, 166, 29, 8, 78},
        {IDC_COMBO_SW_MODE, ControlKind::ComboBox, "", 180, 163, 48, 56, 79, StyleNone,
         Items(ChoiceWithKeyword(":SWITCH "))},
        {kNoId, ControlKind::Label, ChoiceWithKeyword(":TSIGNAL ")->caption, 134, 186, 29, 8, 80},
        {IDC_COMBO_EX_TEST, ControlKind::ComboBox, "", 180, 183, 48, 56, 81, StyleNone,
         Items(ChoiceWithKeyword(":TSIGNAL "))},
        {kNoId, ControlKind::Label, ChoiceWithKeyword(":ILOCK ")->caption, 134, 206, 41, 8, 82},
        {IDC_COMBO_INTER_LOCK, ControlKind::ComboBox, "", 180, 203, 48, 56, 83, StyleNone,
         Items(ChoiceWithKeyword(":ILOCK "))},
        {kNoId, ControlKind::Label, ChoiceWithKeyword(":ANALOG ")->caption, 134, 227, 25, 8, 84},
        {IDC_COMBO_ANALOG, ControlKind::ComboBox, "", 180, 224, 48, 56, 85, StyleNone,
         Items(ChoiceWithKeyword(":ANALOG "))},
        // Comparator and Timer
        {kNoId, ControlKind::GroupBox, "Comparator", 14, 244, 221, 52, 14},
        {kNoId, ControlKind::GroupBox, "Timer", 13, 299, 222, 73, 15},
        {kNoId, ControlKind::Label, NumberWithKeyword(":UPPER ")->caption, 18, 260, 45, 8, 24},
        {IDC_EDIT_UPPER, ControlKind::Edit, "", 67, 258, 36, 14, 1, limitEdit},
        {IDC_SPIN_UPPER, ControlKind::Spin, "", 104, 257, 10, 14, 2},
        {kNoId, ControlKind::Label, "MΩ(0-100,000)", 120, 261, 57, 8, 93},
        {IDC_BUTTON_USET, ControlKind::PushButton, "USET", 181, 254, 47, 16, 26},
        {kNoId, ControlKind::Label, NumberWithKeyword(":LOWER ")->caption, 18, 277, 45, 8, 25},
        {IDC_EDIT_LOWER, ControlKind::Edit, "", 67, 276, 36, 14, 3, StyleRightAlign},
        {IDC_SPIN_LOWER, ControlKind::Spin, "", 103, 276, 11, 14, 4},
        {kNoId, ControlKind::Label, "MΩ(0-100,000)", 120, 279, 60, 8, 98},
        {IDC_BUTTON_LSET, ControlKind::PushButton, "LSET", 181, 275, 47, 16, 94},
        {kNoId, ControlKind::Label, NumberWithKeyword(":MTIMER ")->caption, 18, 313, 49, 8, 37},
        {IDC_EDIT_MEASURE_TIME, ControlKind::Edit, "", 67, 310, 34, 14, 5, limitEdit},
        {IDC_SPIN_MEASURE_TIME, ControlKind::Spin, "", 103, 310, 11, 14, 6},
        {kNoId, ControlKind::Label, "S(0,0.05-999)", 120, 313, 53, 8, 39},
        {IDC_BUTTON_MSET, ControlKind::PushButton, "MSET", 181, 307, 48, 16, 86},
        {kNoId, ControlKind::Label, NumberWithKeyword(":DTIMER ")->caption, 18, 332, 41, 8, 38},
        {IDC_EDIT_DELAY_TIME, ControlKind::Edit, "", 67, 330, 34, 14, 7, limitEdit},
        {IDC_SPIN_DELAY_TIME, ControlKind::Spin, "", 103, 330, 11, 14, 8},
        {kNoId, ControlKind::Label, "S(0,0.05-999)", 120, 332, 53, 8, 99},
        {IDC_BUTTON_DSET, ControlKind::PushButton, "DSET", 181, 328, 48, 16, 95},
        {kNoId, ControlKind::Label, NumberWithKeyword(":STIMER ")->caption, 18, 354, 41, 8, 40},
        {IDC_EDIT_SHORT_TIME, ControlKind::Edit, "", 67, 352, 34, 14, 9, limitEdit},
        {IDC_SPIN_SHORT_TIME, ControlKind::Spin, "", 103, 352, 11, 14, 10},
        {kNoId, ControlKind::Label, "S(0,0.05-1.00)", 120, 355, 58, 8, 97},
        {IDC_BUTTON_SSET, ControlKind::PushButton, "SSET", 181, 350, 48, 16, 96},
        {IDC_BUTTON_BACKUP, ControlKind::PushButton, "BACKUP...", 13, 377, 97, 18, 61},
        {IDC_BUTTON_RESTORE, ControlKind::PushButton, "RESTORE...", 137, 377, 98, 17, 62},
        // Test
        {kNoId, ControlKind::GroupBox, "Test", 247, 7, 210, 394, 87},
        {kNoId, ControlKind::GroupBox, "Interval Set", 254, 16, 196, 30, 51},
        {kNoId, ControlKind::GroupBox, "Monitor", 254, 49, 196, 28, 92},
        {IDC_CHECK_INTERVAL_ENABLE, ControlKind::CheckBox, "Enable", 263, 28, 38, 10, 52},
        {IDC_EDIT_INTERVAL, ControlKind::Edit, "", 358, 26, 33, 14, 11, limitEdit},
        {IDC_SPIN_INTERVAL, ControlKind::Spin, "", 392, 25, 10, 14, 12},
        {kNoId, ControlKind::Label, "S(1-9999)", 406, 27, 37, 8, 53},
        {kNoId, ControlKind::Label, "VMonitor:", 266, 61, 37, 8, 46},
        {IDC_EDIT_VMONITOR, ControlKind::Edit, "", 304, 60, 25, 14, 47,
         StyleReadOnly | StyleNoBorder | StyleRightAlign},
        {kNoId, ControlKind::Label, "V", 338, 60, 8, 8, 48},
        {kNoId, ControlKind::Label, "State:", 348, 59, 25, 8, 68},
        {IDC_EDIT_STATE, ControlKind::Edit, "", 374, 60, 32, 14, 69,
         StyleReadOnly | StyleNoBorder | StyleAutoHScroll},
        {IDC_EDIT_ELAPSED, ControlKind::Edit, "", 409, 59, 20, 14, 44,
         StyleReadOnly | StyleNoBorder | StyleRightAlign | StyleAutoHScroll},
        {kNoId, ControlKind::Label, "S", 435, 60, 8, 8, 45},
        {IDC_BUTTON_SAVE, ControlKind::PushButton, "SAVE", 254, 82, 88, 17, 49},
        {IDC_BUTTON_CLEAR, ControlKind::PushButton, "CLEAR", 361, 82, 88, 17, 50},
        {IDC_EDIT_TEST, ControlKind::Listing, "", 253, 106, 197, 251, 43},
        {IDC_BUTTON_START, ControlKind::PushButton, "START", 254, 366, 88, 28, 35,
         StyleOwnerDraw | StyleTransparent},
        {IDC_BUTTON_STOP, ControlKind::PushButton, "STOP", 362, 366, 88, 28, 36},
        {IDC_BUTTON_PANEL, ControlKind::PushButton, ">>", 459, 176, 20, 36, 91},
        // Side panel
        {IDC_GROUP_SEND_RECEIVE, ControlKind::GroupBox, "Send And Receive", 484, 7, 205, 394, 88},
        {kNoId, ControlKind::GroupBox, "Option", 490, 16, 193, 32, 65},
        {kNoId, ControlKind::GroupBox, "COMMAND", 490, 224, 195, 34, 55},
        {kNoId, ControlKind::GroupBox, "CACULATION", 489, 262, 195, 132, 103},
        {IDC_CHECK_HEADER, ControlKind::CheckBox, kHeaderSetting.caption, 497, 28, 40, 10, 57},
        {IDC_CHECK_SEND, ControlKind::CheckBox, "Send", 569, 28, 32, 10, 58},
        {IDC_CHECK_RECEIVE, ControlKind::CheckBox, "Receive", 631, 28, 44, 10, 59},
        {IDC_EDIT_LOG, ControlKind::MultiLineEdit, "", 490, 56, 191, 163, 13},
        {IDC_COMBO_COMMAND, ControlKind::ComboBox, "", 494, 237, 79, 146, 54, StyleNone,
         kCommandItems},
        {IDC_BUTTON_SEND, ControlKind::PushButton, "SEND", 578, 234, 50, 17, 56},
        {IDC_BUTTON_CLEAR_LOG, ControlKind::PushButton, "CLEAR", 632, 234, 50, 17, 60},
        {IDC_BUTTON_SEND_ITEMS, ControlKind::PushButton, "Send Items", 500, 275, 77, 23, 104,
         StyleDisabled},
        {IDC_BUTTON_GET_ITEMS, ControlKind::PushButton, "Get Items", 595, 276, 77, 23, 105,
         StyleDisabled},
        {IDC_EDIT_CALC, ControlKind::MultiLineEdit, "", 499, 303, 174, 82, 102},
    };
    // Each group box stands in the list before the controls that lie within it. Keep that order
    // when adding records: where widgets are created in list order, Qt stacks later siblings above
    // earlier ones, and a box listed last would lie over its contents. The port box is the one
    // combo box left without items, so its choices have to be supplied at run time.
    return t;
}

} // namespace

// Build runs once, on the first call; C++ makes concurrent first callers wait until it has
// finished. Captions and items are therefore a snapshot of the setting table at that moment, and
// the table must be ready by then. Being const and shared, the template can't hold per-window
// state: a caller that wants a variation has to copy it.
const DialogTemplate& MainWindowTemplate() {
    static const DialogTemplate dialogTemplate = Build();
    return dialogTemplate;
}

// QCoreApplication::translate falls back to the source text when no installed translator knows it,
// so the Chinese wording appears by default. The lookup uses the context "AboutItem" together with
// the exact source text; changing either one detaches existing translations. The ampersand makes A
// the access key, put in parentheses because the Chinese words offer no Latin letter to underline,
// and a translation needs an ampersand of its own. As nothing is cached, a translator installed
// later takes effect at the next call.
std::string AboutItemText() {
    return FromQString(QCoreApplication::translate("AboutItem", "关于 Kesto(&A)..."));
}

// Nothing here passes through translate, so title, version line and button keep this wording in
// every language. StyleNoPrefix is for text in which an ampersand should be shown as itself and
// not mark an access key. The dialog is 235 x 123 and the button ends at 83 + 67 = 150 across and
// 88 + 28 = 116 down, so little height is left for another row beneath it.
const DialogTemplate& AboutBoxTemplate() {
    static const DialogTemplate dialogTemplate{
        IDD_ABOUTBOX,
        "关于 Kesto",
        235,
        123,
        9,
        {
            {IDR_MAINFRAME, ControlKind::Icon, "", 11, 17, 21, 21, 1},
            {kNoId, ControlKind::Label, "Varno Sample Application 1.0 版", 67, 29, 128, 8, 2,
             StyleNoPrefix},
            {IDOK, ControlKind::PushButton, "确定", 83, 88, 67, 28, 3, StyleDefaultButton},
        }};
    // The static lives until the program exits, so callers may keep the reference instead of
    // copying the record.
    return dialogTemplate;
}
