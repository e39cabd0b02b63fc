/*
 * Builds a dialog from a template and keeps its controls in step with member variables. Create
 * makes the controls and calls OnInitDialog, whose UpdateData(false) shows the members;
 * UpdateData(true) collects them, and both go through DoDataExchange. Signals of the controls
 * arrive in Notification, which offers them to RouteNotification. Records of what the controls
 * last showed, m_shownMembers and m_multiLineShown, let a repeated showing skip its work, so code
 * that changes a control has to keep them true.
 */
#include "framework/Dialog.h"

#include "framework/ComboBox.h"
#include "framework/IntegerText.h"
#include "framework/Services.h"
#include "framework/TextCodec.h"
#include "framework/TextListingView.h"
#include "framework/UpDownControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>
#include <algorithm>

namespace framework {

namespace {

// This much of the end of a shown text is kept, so that SetMultiLineText can recognise a body that
// only grew.
constexpr size_t kShownTailBytes = 32;
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;

std::string TailOf(const std::string& text) {
    return text.size() <= kShownTailBytes ? text : text.substr(text.size() - kShownTailBytes);
}

Qt::Alignment EditAlignment(unsigned style) {
    return (style & StyleRightAlign) ? Qt::AlignRight | Qt::AlignVCenter
                                     : Qt::AlignLeft | Qt::AlignVCenter;
}

// Multi-line edits are included, so Enter in one does not start a new line. Push buttons are
// missing because HandleKey deals with them first.
bool TakesEnterAsOk(QWidget* control) {
    return qobject_cast<QLineEdit*>(control) || qobject_cast<QPlainTextEdit*>(control) ||
           qobject_cast<TextListingView*>(control) || qobject_cast<QComboBox*>(control) ||
           qobject_cast<QCheckBox*>(control);
}

} // namespace

// ---------------------------------------------------------------- data exchange

void DataExchange::Text(int id, std::string& member) {
    // Once a control has refused its input, the rest of the exchange is skipped, so later members
    // keep their values and one message appears at most. When showing, a control that still shows
    // this value is left alone. Multi-line controls get no entry through RememberShown and go on
    // to SetMultiLineText, which makes its own check.
    if (m_failed || (!m_save && m_dialog.StillShows(id, member)))
        return;
    QWidget* control = m_dialog.GetDlgItem(id);
    if (auto* edit = qobject_cast<QPlainTextEdit*>(control)) {
        if (!m_save) {
            m_dialog.SetMultiLineText(id, member);
        } else if (edit->document()->isModified()) {
            // Read back only what the operator changed, so that a long log costs nothing.
            member = FromDisplayLines(edit->toPlainText());
            // The record now describes the text as the operator left it, without a suffix. With
            // the modified flag cleared as well, showing the same member again finds nothing to
            // do.
            m_dialog.m_multiLineShown[id] = {member.size(), TailOf(member), {}, 0, false};
            edit->document()->setModified(false);
        }
        return;
    }
    if (qobject_cast<TextListingView*>(control)) {
        if (!m_save) // the operator cannot change a listing: there is nothing to collect
            m_dialog.SetMultiLineText(id, member);
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        if (m_save) {
            member = FromQString(edit->text());
        } else {
            const QString text = ToQString(member);
            // Setting equal text again would still move the operator's cursor and drop the
            // selection.
            if (edit->text() != text)
                edit->setText(text);
            m_dialog.RememberShown(id, member);
        }
    }
}

void DataExchange::ComboText(int id, std::string& member) {
    if (m_failed || (!m_save && m_dialog.StillShows(id, member)))
        return;
    auto* combo = m_dialog.Item<QComboBox>(id);
    if (!combo)
        return;
    if (m_save) {
        member = FromQString(combo->currentText());
        return;
    }
    const QString text = ToQString(member);
    // The first item that begins with the member's text wins, whatever its case: in a list of 50,
    // 100, 1000 the text "10" finds "100". Empty text is kept out of the search because it would
    // match the first item.
    int index = -1;
    for (int i = 0; !text.isEmpty() && i < combo->count(); ++i) {
        if (combo->itemText(i).startsWith(text, Qt::CaseInsensitive)) {
            index = i;
            break;
        }
    }
    // Without a match no item is chosen and the member's own text goes into the edit field.
    const QString shown = index >= 0 ? combo->itemText(index) : text;
    // A combo that already shows its member is left alone: setting it again would emit signals.
    if (combo->currentIndex() != index || combo->currentText() != shown) {
        // The index goes first, because choosing an item rewrites the edit field.
        combo->setCurrentIndex(index);
        if (combo->isEditable())
            combo->setEditText(shown);
    }
    m_dialog.RememberShown(id, member);
}

void DataExchange::Check(int id, int& member) {
    if (m_failed || (!m_save && m_dialog.StillShows(id, member)))
        return;
    auto* check = m_dialog.Item<QCheckBox>(id);
    if (!check)
        return;
    if (m_save) {
        // Showing takes any nonzero member as checked, but collecting gives only 0 or 1, so a
        // member of 2 comes back as 1.
        member = check->isChecked() ? 1 : 0;
    } else {
        check->setChecked(member != 0);
        m_dialog.RememberShown(id, {}, member);
    }
}

void DataExchange::Integer(int id, int& member, int minimum, int maximum) {
    if (m_failed || (!m_save && m_dialog.StillShows(id, member)))
        return;
    auto* edit = m_dialog.Item<QLineEdit>(id);
    if (!edit)
        return;
    if (!m_save) {
        const QString text = QString::number(member);
        if (edit->text() != text)
            edit->setText(text);
        m_dialog.RememberShown(id, {}, member);
        return;
    }
    // Text that is no integer leaves the member as it was. With a range of 1 to 9999, "abc" keeps
    // the old value, while 12000 is stored and then refused.
    const std::optional<int> value = ParseDialogInteger(FromQString(edit->text()));
    std::string refusal;
    if (!value) {
        refusal = NotAnIntegerMessage();
    } else {
        member = *value; // kept even when out of range; callers cope with such values
        if (*value < minimum || *value > maximum)
            refusal = IntegerRangeMessage(minimum, maximum);
    }
    if (refusal.empty())
        return;
    // The flag makes UpdateData return false, which keeps OnOK from ending the dialog. Focus and
    // selection follow the message, so that the operator can type over the refused text.
    m_failed = true;
    MessageBox(&m_dialog, ToQString(refusal));
    edit->setFocus();
    edit->selectAll();
}

// ---------------------------------------------------------------- dialog

Dialog::Dialog(const DialogTemplate& dialogTemplate, QWidget* parent)
    : QDialog(parent), m_template(dialogTemplate), m_units(DialogFont()) {
    // Only the window itself is set up here. The controls wait for Create, because a call to
    // OnInitDialog from this constructor would not reach the override of a derived class. The font
    // is the one m_units was made from, so that sizes in template units fit the text.
    setFont(DialogFont());
    setWindowTitle(ToQString(m_template.caption));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(m_units.ToPixelsX(m_template.width), m_units.ToPixelsY(m_template.height));
}

Dialog::~Dialog() = default;

// Does its work once, so DoModal may follow an earlier call. The order matters: m_created is still
// false while the controls are made, so Notification drops their signals, and it is true by the
// time OnInitDialog runs. When OnInitDialog returns false, the focus stays where it was put.
void Dialog::Create() {
    if (m_created)
        return;
    CreateControls();
    m_created = true;
    if (OnInitDialog()) {
        // Focus goes to the first control in tab order.
        QWidget* first = nullptr;
        int firstOrder = 0;
        for (const auto& [id, widget] : m_controls) {
            // Disabled controls and those Tab does not reach are passed over. The smallest order
            // is searched for, since m_controls is looked up by id and not by tab order.
            if (!widget || !(widget->focusPolicy() & Qt::TabFocus) || !widget->isEnabled())
                continue;
            const int order = m_order[id];
            if (!first || order < firstOrder) {
                first = widget;
                firstOrder = order;
            }
        }
        if (first)
            first->setFocus();
    }
}

int Dialog::DoModal() {
    Create();
    return exec();
}

bool Dialog::OnInitDialog() {
    UpdateData(false);
    ApplyTabOrder();
    return true;
}

void Dialog::DoDataExchange(DataExchange&) {}

bool Dialog::UpdateData(bool save) {
    // A count instead of a flag lets one transfer run inside another: the outer one still counts
    // as running when the inner one ends.
    ++m_transferDepth;
    DataExchange dx(*this, save);
    DoDataExchange(dx);
    --m_transferDepth;
    return !dx.Failed();
}

void Dialog::CreateControls() {
    std::vector<const TemplateControl*> entries;
    for (const TemplateControl& entry : m_template.controls)
        entries.push_back(&entry);
    // Qt's first focus chain follows the order of creation, so the controls are made in tab order.
    // The sort is stable and works on pointers: entries of equal order keep their sequence, and
    // the template itself is not changed.
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const TemplateControl* a, const TemplateControl* b) { return a->order < b->order; });
    std::vector<QWidget*> groups;
    for (const TemplateControl* entry : entries) {
        QWidget* widget = CreateControl(*entry);
        QRect geometry = m_units.ToPixels(entry->x, entry->y, entry->width, entry->height);
        // A combo box's template height counts its open list; closed it is one line high.
        if (entry->kind == ControlKind::ComboBox)
            geometry.setHeight(std::min(geometry.height(), widget->sizeHint().height()));
        widget->setGeometry(geometry);
        widget->setEnabled(!(entry->style & StyleDisabled));
        if (entry->kind == ControlKind::GroupBox)
            groups.push_back(widget);
        // A control with a negative id is drawn and has its keys watched, but GetDlgItem cannot
        // find it and it sends no notifications.
        if (entry->id >= 0) {
            m_controls[entry->id] = widget;
            m_order[entry->id] = entry->order;
            ConnectNotifications(entry->id, widget);
        }
        widget->installEventFilter(this);
    }
    // Frames are drawn behind the controls they hold, whatever their place in the template.
    for (QWidget* group : groups)
        group->lower();
}

QWidget* Dialog::CreateControl(const TemplateControl& entry) {
    const QString caption = ToQString(entry.caption);
    switch (entry.kind) {
    case ControlKind::Label: {
        auto* label = new QLabel(this);
        // Set before the text, as a label would otherwise guess the format and could take a
        // caption with tags in it for rich text.
        label->setTextFormat(Qt::PlainText);
        label->setText(caption);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return label;
    }
    case ControlKind::Icon: {
        auto* label = new QLabel(this);
        label->setPixmap(windowIcon().pixmap(m_units.ToPixelsX(entry.width)));
        return label;
    }
    case ControlKind::GroupBox: {
        auto* group = new QGroupBox(caption, this);
        group->setFocusPolicy(Qt::NoFocus);
        return group;
    }
    case ControlKind::PushButton: {
        auto* button = new QPushButton(caption, this);
        // Push buttons in a QDialog are auto-default unless told otherwise, and would take over
        // the default role when focused. Here only the template's style decides it.
        button->setAutoDefault(false);
        button->setDefault(entry.style & StyleDefaultButton);
        return button;
    }
    case ControlKind::CheckBox:
        return new QCheckBox(caption, this);
    case ControlKind::Edit: {
        auto* edit = new QLineEdit(this);
        edit->setReadOnly(entry.style & StyleReadOnly);
        edit->setFrame(!(entry.style & StyleNoBorder));
        edit->setAlignment(EditAlignment(entry.style));
        if (entry.style & StyleNoBorder) // borderless boxes read as text on the dialog
            edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
        return edit;
    }
    case ControlKind::MultiLineEdit: {
        auto* edit = new QPlainTextEdit(this);
        edit->setReadOnly(entry.style & StyleReadOnly);
        edit->setUndoRedoEnabled(false); // the log and records grow large; no undo history
        edit->setTabChangesFocus(true);
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        return edit;
    }
    case ControlKind::Listing:
        return new TextListingView(this);
    case ControlKind::ComboBox: {
        auto* combo = new ComboBox(this);
        combo->setEditable(true);
        // Typed text stays in the field: it is not added to the list, and without a completer it
        // is not completed to an item.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setCompleter(nullptr);
        for (const std::string& item : entry.items)
            combo->addItem(ToQString(item));
        // Qt makes the first item added to an empty box current by itself. This takes the choice
        // back, so nothing looks picked before a member is shown.
        combo->setCurrentIndex(-1);
        // Watched besides the combo box itself; HandleKey traces a key seen here back to the box
        // through the parent.
        combo->lineEdit()->installEventFilter(this);
        return combo;
    }
    case ControlKind::Spin:
        return new UpDownControl(this);
    }
    // A kind without a case above gets a plain widget, so CreateControls can use the result
    // without a null check.
    return new QWidget(this);
}

void Dialog::ConnectNotifications(int id, QWidget* widget) {
    // Connected before the notifications, because Qt calls slots in the order they were connected.
    // A handler that shows the members again then finds the record already out of date and the
    // control is set.
    WatchShownChanges(id, widget);
    // The signals differ in what sets them off: clicked and activated stay silent when code calls
    // setChecked or setCurrentIndex, while textChanged also comes for text set by code.
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        connect(button, &QAbstractButton::clicked, this,
                [this, id] { Notification(id, Notify::Clicked); });
    else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        connect(combo, &QComboBox::activated, this,
                [this, id] { Notification(id, Notify::SelEndOk); });
        if (auto* dropping = qobject_cast<ComboBox*>(combo))
            connect(dropping, &ComboBox::dropDown, this,
                    [this, id] { Notification(id, Notify::DropDown); });
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget))
        connect(edit, &QLineEdit::textChanged, this,
                [this, id] { Notification(id, Notify::TextChanged); });
    else if (auto* multi = qobject_cast<QPlainTextEdit*>(widget))
        connect(multi, &QPlainTextEdit::textChanged, this,
                [this, id] { Notification(id, Notify::TextChanged); });
    else if (auto* spin = qobject_cast<UpDownControl*>(widget))
        connect(spin, &UpDownControl::deltaPos, this,
                [this, id](int delta) { Notification(id, Notify::DeltaPos, delta); });
}

// Whatever changes what a one-line control shows, the operator or the program, makes the next
// showing of members set it again. The list of a combo box counts: it decides the item chosen.
void Dialog::WatchShownChanges(int id, QWidget* widget) {
    // Multi-line edits and listings have no branch below, since SetMultiLineText keeps a record of
    // its own for them.
    const auto forget = [this, id] { ForgetShown(id); };
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        connect(button, &QAbstractButton::toggled, this, forget);
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        connect(edit, &QLineEdit::textChanged, this, forget);
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        // Both signals are needed: typing into the field changes the text and can leave the index
        // as it was.
        connect(combo, &QComboBox::currentIndexChanged, this, forget);
        connect(combo, &QComboBox::editTextChanged, this, forget);
        // The program never gives a combo box another model, so its own is the one to watch.
        const QAbstractItemModel* model = combo->model();
        connect(model, &QAbstractItemModel::rowsInserted, this, forget);
        connect(model, &QAbstractItemModel::rowsRemoved, this, forget);
        connect(model, &QAbstractItemModel::rowsMoved, this, forget);
        connect(model, &QAbstractItemModel::dataChanged, this, forget);
        connect(model, &QAbstractItemModel::modelReset, this, forget);
        connect(model, &QAbstractItemModel::layoutChanged, this, forget);
    }
}

// True only if RememberShown stored this same text and no watched signal came since. An id without
// a record counts as not shown.
bool Dialog::StillShows(int id, const std::string& text) const {
    const auto found = m_shownMembers.find(id);
    return found != m_shownMembers.end() && found->second.current && found->second.text == text;
}

// Both overloads read one record per id, and Check and Integer leave its text empty. An id
// therefore has to be exchanged as the same kind each time, or one kind would be judged by the
// other's record.
bool Dialog::StillShows(int id, int number) const {
    const auto found = m_shownMembers.find(id);
    return found != m_shownMembers.end() && found->second.current && found->second.number == number;
}

// To be called after the control was set. Setting it emits the signals that lead to ForgetShown,
// which would mark a record made earlier as out of date.
void Dialog::RememberShown(int id, const std::string& text, int number) {
    m_shownMembers[id] = {text, number, true};
}

void Dialog::ForgetShown(int id) {
    const auto found = m_shownMembers.find(id);
    if (found != m_shownMembers.end())
        found->second.current = false;
}

// Puts another widget behind an id. The replacement becomes a child of the dialog and takes over
// place, enabled state, focus policy and, between buttons, the caption. Its number in m_order
// stays valid, but Qt's focus chain is not touched here, so ApplyTabOrder has to run afterwards.
void Dialog::ReplaceControl(int id, QWidget* replacement) {
    // A record left from the old widget would let StillShows skip filling the new one.
    m_shownMembers.erase(id);
    QWidget* old = GetDlgItem(id);
    replacement->setParent(this);
    replacement->setFont(font());
    if (old) {
        replacement->setGeometry(old->geometry());
        replacement->setEnabled(old->isEnabled());
        replacement->setFocusPolicy(old->focusPolicy());
        auto* oldButton = qobject_cast<QAbstractButton*>(old);
        auto* newButton = qobject_cast<QAbstractButton*>(replacement);
        if (oldButton && newButton)
            newButton->setText(oldButton->text());
        // A new child starts on top of its siblings; this gives it the old control's depth, so
        // that it does not cover neighbours drawn above that one.
        replacement->stackUnder(old);
        old->hide();
        // Deletion waits for the event loop, so a handler of the old control that is still running
        // can return first.
        old->deleteLater();
    }
    // setParent hides a widget, so it has to be shown again.
    replacement->show();
    replacement->installEventFilter(this);
    m_controls[id] = replacement;
    ConnectNotifications(id, replacement);
}

// Links neighbours in pairs, in rising order: controls of order 3, 1 and 2 give the links 1 to 2
// and 2 to 3. Controls that Tab does not reach are left out.
void Dialog::ApplyTabOrder() {
    std::vector<std::pair<int, QWidget*>> stops;
    for (const auto& [id, widget] : m_controls)
        if (widget && (widget->focusPolicy() & Qt::TabFocus))
            stops.emplace_back(m_order[id], widget);
    std::sort(stops.begin(), stops.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 1; i < stops.size(); ++i)
        setTabOrder(stops[i - 1].second, stops[i].second);
}

void Dialog::Notification(int id, Notify notify, int argument) {
    // Signals from building the controls or from filling them in a transfer stop here, so handlers
    // do not take the program's own showing of members for the operator's input.
    if (!m_created || InTransfer())
        return;
    if (RouteNotification(id, notify, argument) || notify != Notify::Clicked)
        return;
    // The standard buttons end the dialog unless the dialog routes them itself.
    if (id == kIdOk)
        OnOK();
    else if (id == kIdCancel)
        OnCancel();
}

bool Dialog::RouteNotification(int, Notify, int) {
    return false;
}

// Gives null for an unknown id. The accessors below then do nothing or return an empty value, so
// callers need not check the id first.
QWidget* Dialog::GetDlgItem(int id) const {
    const auto found = m_controls.find(id);
    return found == m_controls.end() ? nullptr : found->second.data();
}

std::string Dialog::GetDlgItemText(int id) const {
    QWidget* control = GetDlgItem(id);
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return FromQString(edit->text());
    // This is the whole text on show, a suffix given to SetMultiLineText included.
    if (auto* multi = qobject_cast<QPlainTextEdit*>(control))
        return FromDisplayLines(multi->toPlainText());
    if (auto* listing = qobject_cast<TextListingView*>(control))
        return listing->PlainText();
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return FromQString(combo->currentText());
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        return FromQString(button->text());
    if (auto* label = qobject_cast<QLabel*>(control))
        return FromQString(label->text());
    if (auto* group = qobject_cast<QGroupBox*>(control))
        return FromQString(group->title());
    return {};
}

// Multi-line controls go through SetMultiLineText, since setting them directly would leave
// m_multiLineShown describing text that is gone. Outside a transfer, new text in a line edit also
// sends TextChanged.
void Dialog::SetDlgItemText(int id, const std::string& text) {
    QWidget* control = GetDlgItem(id);
    const QString qtext = ToQString(text);
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(qtext);
    else if (qobject_cast<QPlainTextEdit*>(control) || qobject_cast<TextListingView*>(control))
        SetMultiLineText(id, text);
    else if (auto* combo = qobject_cast<QComboBox*>(control))
        combo->setEditText(qtext);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(qtext);
    else if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(qtext);
    else if (auto* group = qobject_cast<QGroupBox*>(control))
        group->setTitle(qtext);
}

void Dialog::EnableControl(int id, bool enable) {
    if (QWidget* control = GetDlgItem(id))
        control->setEnabled(enable);
}

bool Dialog::IsControlEnabled(int id) const {
    const QWidget* control = GetDlgItem(id);
    return control && control->isEnabled();
}

void Dialog::CheckDlgButton(int id, int checked) {
    if (auto* check = Item<QAbstractButton>(id))
        check->setChecked(checked != 0);
}

int Dialog::IsDlgButtonChecked(int id) const {
    const auto* check = Item<QAbstractButton>(id);
    return check && check->isChecked() ? 1 : 0;
}

int Dialog::ComboCount(int id) const {
    const auto* combo = Item<QComboBox>(id);
    return combo ? combo->count() : 0;
}

int Dialog::ComboGetCurSel(int id) const {
    const auto* combo = Item<QComboBox>(id);
    return combo ? combo->currentIndex() : -1;
}

// An index the list does not have leaves no item chosen, and ComboGetCurSel then gives -1.
void Dialog::ComboSetCurSel(int id, int index) {
    if (auto* combo = Item<QComboBox>(id)) {
        combo->setCurrentIndex(index);
        if (index >= 0 && index < combo->count())
            combo->setEditText(combo->itemText(index));
    }
}

std::string Dialog::ComboItemText(int id, int index) const {
    const auto* combo = Item<QComboBox>(id);
    return combo && index >= 0 && index < combo->count() ? FromQString(combo->itemText(index))
                                                         : std::string();
}

void Dialog::ComboResetContent(int id) {
    if (auto* combo = Item<QComboBox>(id)) {
        combo->clear();
        combo->setEditText(QString());
    }
}

// QComboBox clamps the index: a negative one inserts at the front, one past the end appends.
void Dialog::ComboInsertString(int id, int index, const std::string& text) {
    if (auto* combo = Item<QComboBox>(id))
        combo->insertItem(index, ToQString(text));
}

// An empty tip stores an invalid QVariant, which takes the tip away; ComboItemTip reads it back as
// an empty string.
void Dialog::ComboSetItemTip(int id, int index, const std::string& tip) {
    if (auto* combo = Item<QComboBox>(id); combo && index >= 0 && index < combo->count())
        combo->setItemData(index, tip.empty() ? QVariant() : QVariant(ToQString(tip)),
                           Qt::ToolTipRole);
}

std::string Dialog::ComboItemTip(int id, int index) const {
    const auto* combo = Item<QComboBox>(id);
    return combo && index >= 0 && index < combo->count()
               ? FromQString(combo->itemData(index, Qt::ToolTipRole).toString())
               : std::string();
}

// Shows the body with the suffix behind it and touches as little as it can. If the body only grew,
// the old suffix is taken off and the added part appended; otherwise the whole text is set anew.
// This keeps a long log cheap to extend.
void Dialog::SetMultiLineText(int id, const std::string& body, const std::string& suffix) {
    auto* edit = Item<QPlainTextEdit>(id);
    auto* listing = Item<TextListingView>(id);
    if (!edit && !listing)
        return;
    // The first use of an id makes an empty record. Its size 0 and empty tail fit any body, so the
    // first text goes in by way of appending.
    MultiLineShown& shown = m_multiLineShown[id];
    // Growth is judged by size and tail, not by comparing the whole body. After 100 bytes the tail
    // is bytes 68 to 99; a body of 130 bytes with the same ones there gets only bytes 100 to 129
    // added. The size test has to come before compare, which throws for a start past the end.
    // Changes by the operator rule out appending.
    const bool extends = !(edit && edit->document()->isModified()) &&
                         body.size() >= shown.bodySize &&
                         body.compare(shown.bodySize - shown.bodyTail.size(), shown.bodyTail.size(),
                                      shown.bodyTail) == 0;
    if (extends && body.size() == shown.bodySize && suffix == shown.suffix)
        return;
    if (listing) {
        ShowInListing(*listing, shown, extends, body, suffix);
        return;
    }
    if (extends) {
        // This cursor is separate from the box's own, so a selection further up in the text stays.
        QTextCursor cursor(edit->document());
        cursor.movePosition(QTextCursor::End);
        // suffixChars counts the characters put into the document, not the suffix's bytes, because
        // the cursor steps back over displayed characters.
        if (shown.suffixChars > 0) {
            cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor,
                                shown.suffixChars);
            cursor.removeSelectedText();
        }
        const std::string added = body.substr(shown.bodySize);
        // pendingCr passes from one append to the next, so the conversion goes on where the body
        // last ended; a full setting starts it from false.
        cursor.insertText(ToDisplayLines(added, shown.pendingCr));
    } else {
        shown.pendingCr = false;
        edit->setPlainText(ToDisplayLines(body, shown.pendingCr));
    }
    // The suffix is converted with a copy of the flag. The stored one has to describe the end of
    // the body alone, since the suffix is gone before the body is extended.
    bool suffixCr = shown.pendingCr;
    const QString suffixText = ToDisplayLines(suffix, suffixCr);
    if (!suffixText.isEmpty()) {
        QTextCursor cursor(edit->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(suffixText);
    }
    shown.bodySize = body.size();
    shown.bodyTail = TailOf(body);
    shown.suffix = suffix;
    shown.suffixChars = static_cast<int>(suffixText.size());
    // The inserts above mark the document as modified. The flag has to stand for the operator's
    // changes only, as both DataExchange::Text and the test for growth read it that way.
    edit->document()->setModified(false);
}

// The listing is cut at the body's size in bytes, so this path needs neither suffixChars nor
// pendingCr.
void Dialog::ShowInListing(TextListingView& listing, MultiLineShown& shown, bool extends,
                           const std::string& body, const std::string& suffix) {
    if (extends) {
        listing.Truncate(shown.bodySize); // the suffix shown last goes
        listing.Append(std::string_view(body).substr(shown.bodySize));
    } else {
        listing.SetText(body);
    }
    listing.Append(suffix);
    shown.bodySize = body.size();
    shown.bodyTail = TailOf(body);
    shown.suffix = suffix;
}

void Dialog::ScrollToEnd(int id) {
    if (auto* edit = Item<QPlainTextEdit>(id))
        edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum());
    else if (auto* listing = Item<TextListingView>(id))
        listing->ScrollToEnd();
}

// Keeps one QTimer per id, owned by the dialog. A further call restarts it with the new period,
// and the connection is made only on creation, so that a tick calls OnTimer once.
void Dialog::SetTimer(int id, int periodMs) {
    QTimer*& timer = m_timers[id];
    if (!timer) {
        timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, id] { OnTimer(id); });
    }
    timer->start(periodMs);
}

void Dialog::KillTimer(int id) {
    const auto found = m_timers.find(id);
    if (found != m_timers.end())
        found->second->stop();
}

bool Dialog::IsTimerRunning(int id) const {
    const auto found = m_timers.find(id);
    return found != m_timers.end() && found->second->isActive();
}

// Gives 0 for an id that was never set. A stopped timer still gives its last period, because
// KillTimer keeps the object; IsTimerRunning tells whether it ticks.
int Dialog::TimerPeriod(int id) const {
    const auto found = m_timers.find(id);
    return found == m_timers.end() ? 0 : found->second->interval();
}

void Dialog::OnTimer(int) {}

void Dialog::OnSysCommand(int) {}

void Dialog::AppendMenuSeparator() {
    // Command id 0 marks a separator in contextMenuEvent, so a menu item needs another id.
    m_menu.push_back({0, {}, MenuCheck::None});
}

void Dialog::AppendMenuItem(int commandId, const std::string& text, MenuCheck check) {
    m_menu.push_back({commandId, text, check});
}

// Items added with MenuCheck::None stay without a mark. The change is seen the next time the menu
// opens, as it is built from m_menu each time.
void Dialog::CheckMenuItem(int commandId, bool checked) {
    for (MenuEntry& entry : m_menu)
        if (entry.commandId == commandId && entry.check != MenuCheck::None)
            entry.check = checked ? MenuCheck::Checked : MenuCheck::Unchecked;
}

bool Dialog::IsMenuItemChecked(int commandId) const {
    for (const MenuEntry& entry : m_menu)
        if (entry.commandId == commandId)
            return entry.check == MenuCheck::Checked;
    return false;
}

// The members are collected before CanEnd is asked, so it can judge the new values. They keep
// those values even if the dialog then stays open.
void Dialog::OnOK() {
    if (!UpdateData(true))
        return;
    if (CanEnd())
        QDialog::accept();
}

// The base class is named in the call because this class's own reject leads back here and would
// recurse without end.
void Dialog::OnCancel() {
    if (CanEnd())
        QDialog::reject();
}

// QDialog calls this when the window is closed by its title bar, so that way out asks CanEnd too.
void Dialog::reject() {
    OnCancel();
}

// Returns true when the key is used up and must not go any further. Return is the main keyboard's
// key, Enter the numeric pad's.
bool Dialog::HandleKey(QObject* watched, QKeyEvent* key) {
    if (key->key() == Qt::Key_Escape) {
        OnCancel();
        return true;
    }
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // The text field of a combo box stands for the combo box.
    if (widget && qobject_cast<QComboBox*>(widget->parentWidget()))
        widget = widget->parentWidget();
    // A focused button is pressed instead of the dialog being accepted; a disabled one swallows
    // the key.
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        if (button->isEnabled())
            button->click();
        return true;
    }
    if (widget && TakesEnterAsOk(widget)) {
        OnOK();
        return true;
    }
    // Left to Qt, which passes the key on; if it reaches QDialog, that clicks the default button.
    return false;
}

bool Dialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && HandleKey(watched, static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

// Here the dialog itself stands for the control, so of the keys HandleKey knows Escape is the one
// it acts on, while Enter goes on to QDialog.
void Dialog::keyPressEvent(QKeyEvent* event) {
    if (!HandleKey(this, event))
        QDialog::keyPressEvent(event);
}

void Dialog::contextMenuEvent(QContextMenuEvent* event) {
    if (m_menu.empty())
        return;
    QMenu menu(this);
    for (const MenuEntry& entry : m_menu) {
        if (entry.commandId == 0) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(ToQString(entry.text));
        action->setData(entry.commandId);
        // Choosing a checkable entry toggles only this short-lived action. For the mark to last,
        // OnSysCommand has to call CheckMenuItem.
        action->setCheckable(entry.check != MenuCheck::None);
        action->setChecked(entry.check == MenuCheck::Checked);
    }
    // exec waits for the choice and gives null when the menu is dismissed, in which case no
    // command is sent.
    if (QAction* chosen = menu.exec(event->globalPos()))
        OnSysCommand(chosen->data().toInt());
}

} // namespace framework
