#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

template <class Predicate> bool RunEventsUntil(Predicate done, int limitMs) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}
