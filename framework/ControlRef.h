#pragma once
#include <QPointer>
#include <QWidget>

namespace framework {

// A control object that only refers to a control the template created: attaching it lets code
// call the control directly, as the widget type W.
template <class W> class ControlRef {
public:
    void Attach(QWidget* widget) { m_widget = qobject_cast<W*>(widget); }
    bool IsAttached() const { return !m_widget.isNull(); }
    W* Get() const { return m_widget.data(); }
    W* operator->() const { return m_widget.data(); }

private:
    QPointer<W> m_widget;
};

} // namespace framework
