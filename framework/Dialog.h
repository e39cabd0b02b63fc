#pragma once
#include "framework/ControlRef.h"
#include "framework/DialogTemplate.h"
#include "framework/DialogUnits.h"
#include "framework/Routing.h"

#include <QDialog>
#include <QPointer>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QTimer;

namespace framework {

class Dialog;
class TextListingView;

// One transfer between members and controls, in binding order. Collecting stops at the first
// refused value: the bindings after it keep their members unchanged.
class DataExchange {
public:
    DataExchange(Dialog& dialog, bool save) : m_dialog(dialog), m_save(save) {}
    bool Saving() const { return m_save; }
    bool Failed() const { return m_failed; }

    // Attaches a control object once, when the window is first exchanged.
    template <class W> void Control(int id, ControlRef<W>& ref);
    // Puts a widget object of our own in place of the template's control, then lets it adjust
    // itself (W provides PreSubclassWindow()).
    template <class W> void Subclass(int id, W& widget);

    void Text(int id, std::string& member);      // edit, multi-line edit or listing
    void ComboText(int id, std::string& member); // combo box text field
    void Check(int id, int& member);             // check box: 1 checked, 0 not
    void Integer(int id, int& member, int minimum, int maximum);

private:
    Dialog& m_dialog;
    bool m_save;
    bool m_failed = false;
};

// A modal dialog built from a template: controls created and placed from data, reached by id,
// exchanged with members, their notifications routed to handlers, with timers by id.
class Dialog : public QDialog {
    Q_OBJECT
public:
    explicit Dialog(const DialogTemplate& dialogTemplate, QWidget* parent = nullptr);
    ~Dialog() override;

    // Creates the controls and runs the window's initialisation once; DoModal does it too.
    void Create();
    int DoModal();

    // Data exchange: true collects controls into members, false shows members in controls.
    bool UpdateData(bool save = true);
    bool InTransfer() const { return m_transferDepth > 0; }

    QWidget* GetDlgItem(int id) const;
    template <class W> W* Item(int id) const { return qobject_cast<W*>(GetDlgItem(id)); }
    std::string GetDlgItemText(int id) const;
    void SetDlgItemText(int id, const std::string& text);
    void EnableControl(int id, bool enable);
    bool IsControlEnabled(int id) const;
    void CheckDlgButton(int id, int checked);
    int IsDlgButtonChecked(int id) const;

    int ComboCount(int id) const;
    int ComboGetCurSel(int id) const;
    void ComboSetCurSel(int id, int index);
    std::string ComboItemText(int id, int index) const;
    void ComboResetContent(int id);
    void ComboInsertString(int id, int index, const std::string& text);
    // The text shown when the pointer rests on an item of the list; empty for none.
    void ComboSetItemTip(int id, int index, const std::string& tip);
    std::string ComboItemTip(int id, int index) const;

    // Multi-line edits and listings show `body` then `suffix`. When `body` extends what was shown
    // last, only the new part is added, so a growing log costs the same however long it is.
    void SetMultiLineText(int id, const std::string& body, const std::string& suffix = {});
    void ScrollToEnd(int id);

    void SetTimer(int id, int periodMs);
    void KillTimer(int id);
    bool IsTimerRunning(int id) const;
    int TimerPeriod(int id) const; // 0 for a timer never started

    // The window's menu item offered on a right click of the dialog background.
    void AppendMenuSeparator();
    enum class MenuCheck { None, Unchecked, Checked };
    void AppendMenuItem(int commandId, const std::string& text, MenuCheck check = MenuCheck::None);
    void CheckMenuItem(int commandId, bool checked);
    bool IsMenuItemChecked(int commandId) const;

    const DialogUnits& Units() const { return m_units; }
    const DialogTemplate& Template() const { return m_template; }

    virtual void OnTimer(int id);
    virtual void OnSysCommand(int commandId);

protected:
    virtual void DoDataExchange(DataExchange& dx);
    virtual bool OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    // Asked before the window ends by OK or Cancel; false keeps it open.
    virtual bool CanEnd() { return true; }
    virtual bool RouteNotification(int id, Notify notify, int argument);

    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class DataExchange;
    struct MultiLineShown {
        size_t bodySize = 0;
        std::string bodyTail; // the last bytes of the body shown, to recognise an extension
        std::string suffix;
        int suffixChars = 0; // characters the suffix takes in the box
        bool pendingCr = false;
    };

    // What showing members last put in a one-line control (edit, combo box, check box), for as
    // long as nothing else has changed that control since. Every reply shows all members, so an
    // unchanged member in an unchanged control costs one comparison.
    struct ShownMember {
        std::string text;
        int number = 0;
        bool current = false;
    };
    bool StillShows(int id, const std::string& text) const;
    bool StillShows(int id, int number) const;
    void RememberShown(int id, const std::string& text, int number = 0);
    void ForgetShown(int id);

    void ShowInListing(TextListingView& listing, MultiLineShown& shown, bool extends,
                       const std::string& body, const std::string& suffix);
    void CreateControls();
    QWidget* CreateControl(const TemplateControl& entry);
    void ConnectNotifications(int id, QWidget* widget);
    void WatchShownChanges(int id, QWidget* widget);
    void ReplaceControl(int id, QWidget* replacement);
    void Notification(int id, Notify notify, int argument = 0);
    bool HandleKey(QObject* watched, QKeyEvent* key);
    void ApplyTabOrder();

    DialogTemplate m_template;
    DialogUnits m_units;
    bool m_created = false;
    int m_transferDepth = 0;
    std::map<int, QPointer<QWidget>> m_controls;
    std::map<int, int> m_order; // control id -> template order
    std::map<int, MultiLineShown> m_multiLineShown;
    std::map<int, ShownMember> m_shownMembers;
    std::map<int, QTimer*> m_timers;
    struct MenuEntry {
        int commandId; // 0 for a separator
        std::string text;
        MenuCheck check;
    };
    std::vector<MenuEntry> m_menu;
};

template <class W> void DataExchange::Control(int id, ControlRef<W>& ref) {
    if (!ref.IsAttached())
        ref.Attach(m_dialog.GetDlgItem(id));
}

template <class W> void DataExchange::Subclass(int id, W& widget) {
    if (m_dialog.GetDlgItem(id) == &widget)
        return;
    m_dialog.ReplaceControl(id, &widget);
    widget.PreSubclassWindow();
}

} // namespace framework
