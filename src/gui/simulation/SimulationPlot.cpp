/*
 * Draws step lines that share one value scale and one time span. setSeries() replaces the data and
 * schedules a repaint; paintEvent() keeps no results between calls and works out the range, the
 * labels and the lines from the stored series each time.
 */
#include "gui/simulation/SimulationPlot.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace velmira::gui {

SimulationPlot::SimulationPlot(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Plot"));
    setMinimumSize(360, 200);
    setAutoFillBackground(true);
    QPalette look = palette();
    look.setColor(QPalette::Window, Qt::white);
    setPalette(look);
}

void SimulationPlot::setSeries(QVector<PlotSeries> series, double endSeconds)
{
    m_series = std::move(series);
    m_endSeconds = endSeconds;
    update();
}

QColor SimulationPlot::seriesColor(int index)
{
    // Six colours, used in turn: index 6 gets the first one again. The index must not be negative.
    static const QColor colors[] = {QColor(0, 90, 200),   QColor(210, 60, 40), QColor(20, 150, 60),
                                    QColor(150, 60, 170), QColor(220, 140, 0), QColor(0, 150, 160)};
    return colors[index % static_cast<int>(std::size(colors))];
}

void SimulationPlot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The wider left and bottom margins leave room for the value and time labels.
    const QRectF area = QRectF(rect()).adjusted(50, 10, -10, -25);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(area);
    if (m_series.isEmpty()) {
        painter.drawText(area, Qt::AlignCenter, QStringLiteral("Choose image bytes or signals to plot"));
        return;
    }
    double low = m_series.front().initial;
    double high = low;
    for (const PlotSeries& one : m_series) {
        low = std::min(low, one.initial);
        high = std::max(high, one.initial);
        for (const QPointF& point : one.points) {
            low = std::min(low, point.y());
            high = std::max(high, point.y());
        }
    }
    // A flat range would divide by zero in place(). If every value is 5, the scale runs from 5 to
    // 6 and the line lies on the bottom edge.
    if (high <= low)
        high = low + 1;
    const double end = m_endSeconds > 0 ? m_endSeconds : 1;
    auto place = [&](double seconds, double value) {
        // Widget y grows downwards, so the height is taken off the bottom: with a range of 0 to
        // 200, the value 50 lands a quarter of the way up.
        return QPointF(area.left() + area.width() * seconds / end,
                       area.bottom() - area.height() * (value - low) / (high - low));
    };
    painter.drawText(QRectF(0, area.top() - 6, 46, 14), Qt::AlignRight, QString::number(high, 'g', 5));
    painter.drawText(QRectF(0, area.bottom() - 8, 46, 14), Qt::AlignRight, QString::number(low, 'g', 5));
    painter.drawText(QRectF(area.left(), area.bottom() + 4, 80, 14), Qt::AlignLeft, QStringLiteral("0 s"));
    painter.drawText(QRectF(area.right() - 120, area.bottom() + 4, 120, 14), Qt::AlignRight,
                     QString::number(m_endSeconds, 'f', 3) + QStringLiteral(" s"));

    painter.setRenderHint(QPainter::Antialiasing);
    for (int s = 0; s < m_series.size(); ++s) {
        const PlotSeries& one = m_series[s];
        double value = one.initial;
        QPainterPath path(place(0, value));
        for (const QPointF& point : one.points) {
            // Each change adds a flat piece at the old value, then an upright one. From 0, a point
            // (2, 5) gives (2, 0) and then (2, 5).
            path.lineTo(place(point.x(), value));
            path.lineTo(place(point.x(), point.y()));
            value = point.y();
        }
        // The last value holds to the end of the span, so a series without changes is still a full
        // line.
        path.lineTo(place(end, value));
        painter.setPen(QPen(seriesColor(s), 1.5));
        painter.drawPath(path);
        painter.drawText(QPointF(area.left() + 6, area.top() + 14 + 14 * s), one.name);
    }
}

} // namespace velmira::gui
