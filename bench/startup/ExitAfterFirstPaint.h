// Quits the application right after the watched window's first paint, so the
// start-up benchmark can time a cold start up to the first visible frame. The
// quit is queued so the paint in progress completes and is flushed first.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QTimer>

class ExitAfterFirstPaint : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};
