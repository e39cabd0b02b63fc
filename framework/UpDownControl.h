#pragma once
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

namespace framework {

// Up-down arrows without an attached edit. Each step is announced before anything moves, as a
// signed step: negative for the up arrow, positive for the down arrow. The magnitude is 1 for a
// click and grows to 5 after the arrow has been held 2 s and to 20 after 5 s; the Up and Down
// keys step the same way while the control has the focus. A click or key press steps once and
// repeats only while the arrow stays held: the repeat ends at the release, and also when a modal
// window comes up or the window loses the mouse, which take the release away from the control.
class UpDownControl : public QWidget {
    Q_OBJECT
public:
    explicit UpDownControl(QWidget* parent = nullptr);

    // Step magnitude for an arrow held for the given time.
    static int AcceleratedStep(qint64 heldMs);

signals:
    void deltaPos(int delta);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    enum class Arrow { None, Up, Down };
    void Begin(Arrow arrow);
    void Step();
    void End();

    Arrow m_held = Arrow::None;
    bool m_heldByKey = false;
    QElapsedTimer m_heldFor;
    QTimer m_repeat;
};

} // namespace framework
