#pragma once
#include <QCoreApplication>
#include <QEvent>
#include <QObject>

// Counts the socket activations the event loop hands out. A descriptor that reports itself
// ready for ever, as a hung-up line left open can, shows as an endless stream of them.
class SocketActivations : public QObject {
public:
    SocketActivations() { QCoreApplication::instance()->installEventFilter(this); }
    ~SocketActivations() override { QCoreApplication::instance()->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::SockAct)
            ++count;
        return false;
    }
};
