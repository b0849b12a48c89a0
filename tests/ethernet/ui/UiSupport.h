#pragma once
// Helpers of the Ethernet widget tests: waiting on the event loop, bounded in time.

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace tk880::test {

// Runs the event loop until `done` holds or `limitMs` passed; returns `done()`.
inline bool spinUntil(const std::function<bool()>& done, int limitMs = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return done();
}

// Runs `act` on the next modal dialog of type T once it is open (checked every 10 ms, for at most
// `limitMs`; then whatever modal dialog is open is cancelled, so no test waits forever).
template <typename T> void onNextModal(std::function<void(T*)> act, int limitMs = 10000)
{
    auto* timer = new QTimer;
    auto* elapsed = new QElapsedTimer;
    elapsed->start();
    QObject::connect(timer, &QTimer::timeout, [timer, elapsed, act, limitMs] {
        QWidget* w = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<T*>(w)) {
            timer->stop();
            act(dialog);
        } else if (elapsed->elapsed() > limitMs) {
            timer->stop();
            if (auto* other = qobject_cast<QDialog*>(w))
                other->reject();
        } else {
            return;
        }
        timer->deleteLater();
        delete elapsed;
    });
    timer->start(10);
}

}  // namespace tk880::test
