// Helpers shared by the GUI benchmarks: noticing the end of a repaint,
// reading a timer in milliseconds and the median of the rounds.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <algorithm>
#include <vector>

namespace velmira::bench {

// Notes each paint of the watched widget; the paint is complete once the
// event loop has returned from delivering it.
class PaintWatcher : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

inline void waitForPaint(PaintWatcher& watcher)
{
    while (!watcher.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

inline double millisecondsSince(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

inline double median(std::vector<double> values)
{
    std::ranges::sort(values);
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace velmira::bench
