#pragma once
#include <QDialog>
#include <QTimer>

class QLabel;
class QPushButton;

// The question put before a step: the operator connects the leads as it says, then answers with
// a button. Only an answer given after it appeared counts: no button is the default (Enter
// answers nothing), and for a short while after it is shown its buttons are off and every key
// is passed over, so that a key or click meant for what was there before does not answer it.
class StepPromptDialog : public QDialog {
    Q_OBJECT
public:
    // Long enough for a key or click already on its way to arrive, short enough not to slow an
    // operator who has read the prompt.
    static constexpr int kGuardMs = 700;

    StepPromptDialog(const QString& title, const QString& prompt, QWidget* parent);

    // Where the instrument's state is shown while the prompt waits.
    QLabel* StateLabel() const { return m_state; }
    QPushButton* GoOnButton() const { return m_goOn; }
    QPushButton* AbortButton() const { return m_abort; }
    // Whether answers are still passed over since it was shown.
    bool Guarded() const { return m_guard.isActive(); }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void EnableAnswers(bool enable);

    QLabel* m_state = nullptr;
    QPushButton* m_goOn = nullptr;
    QPushButton* m_abort = nullptr;
    QTimer m_guard;
};
