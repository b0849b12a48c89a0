#pragma once
// Helpers of the Ethernet widget tests: waiting on the event loop, bounded in time.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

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

}  // namespace tk880::test
