// Helpers shared by the GUI benchmarks: noticing the end of a repaint,
// reading a timer in milliseconds, the median of the rounds and the report
// of a measurement against its baseline.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <algorithm>
#include <cstdio>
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

// The median and minimum of both, and their ratios against the target. The
// minimum is shown too: on a shared machine it moves far less with the load
// than the median.
inline void printAgainstBaseline(const char* measured, const std::vector<double>& measuredRounds, const char* baseline,
                                 const std::vector<double>& baselineRounds, double target)
{
    const double measuredMedian = median(measuredRounds);
    const double baselineMedian = median(baselineRounds);
    const double measuredMin = std::ranges::min(measuredRounds);
    const double baselineMin = std::ranges::min(baselineRounds);
    std::printf("%-29s %.3f ms median, %.3f ms min\n", measured, measuredMedian, measuredMin);
    std::printf("%-29s %.3f ms median, %.3f ms min\n", baseline, baselineMedian, baselineMin);
    std::printf("%-29s %.2fx of medians, %.2fx of minima (target <= %gx)\n", "ratio", measuredMedian / baselineMedian,
                measuredMin / baselineMin, target);
}

} // namespace velmira::bench
