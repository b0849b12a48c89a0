#pragma once
// The Post of the windows: a queued call on the application object, which the user-interface
// thread runs at its next turn of the event loop.

#include "link/WorkerRunner.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace tk880::link {

inline Post uiPost()
{
    return [](std::function<void()> f) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [f = std::move(f)] { f(); }, Qt::QueuedConnection);
    };
}

}  // namespace tk880::link
