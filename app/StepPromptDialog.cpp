/*
 * Asks the operator to connect a step and then to start it or abort, given back as the dialog's
 * accepted or rejected result. Each showing disables both buttons and starts a single-shot timer,
 * whose timeout enables them, so that a click or key meant for something else is not taken as an
 * answer.
 */
#include "app/StepPromptDialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

StepPromptDialog::StepPromptDialog(const QString& title, const QString& prompt, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(tr("Procedure: what to connect"));
    setMinimumWidth(420);
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(title, this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    auto* text = new QLabel(prompt, this);
    text->setWordWrap(true);
    layout->addWidget(text);
    m_state = new QLabel(this);
    layout->addWidget(m_state);
    layout->addWidget(new QLabel(tr("Answer with a button: the Enter key does not."), this));

    // Plain buttons, not a button box: a button box makes its first button the default when
    // shown.
    m_goOn = new QPushButton(tr("Start the step"), this);
    m_abort = new QPushButton(tr("Abort"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* button : {m_goOn, m_abort}) {
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then
        // press one.
        button->setAutoDefault(false);
        button->setDefault(false);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    connect(m_goOn, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_abort, &QPushButton::clicked, this, &QDialog::reject);

    m_guard.setSingleShot(true);
    m_guard.setInterval(kGuardMs);
    connect(&m_guard, &QTimer::timeout, this, [this] { EnableAnswers(true); });
    EnableAnswers(false);
}

void StepPromptDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Repeated on each showing, since an earlier one leaves the buttons enabled; start() also
    // restarts a timer that is still running.
    EnableAnswers(false);
    m_guard.start();
}

void StepPromptDialog::keyPressEvent(QKeyEvent* event) {
    // Within the guard even Escape is passed over: it would abort the procedure on a key meant
    // for another window.
    if (Guarded()) {
        event->accept();
        return;
    }
    // After the guard the usual keys apply: Escape rejects, with the same result as Abort.
    QDialog::keyPressEvent(event);
}

void StepPromptDialog::EnableAnswers(bool enable) {
    m_goOn->setEnabled(enable);
    m_abort->setEnabled(enable);
}
