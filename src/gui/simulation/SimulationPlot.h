// The plot of the simulation window: chosen input-image bytes or signals over
// time, each a step line (a value holds until it changes), drawn with
// QPainter. It holds the series it is given and nothing else.
#pragma once

#include <QColor>
#include <QPointF>
#include <QString>
#include <QVector>
#include <QWidget>

namespace velmira::gui {

struct PlotSeries
{
    QString name;
    double initial = 0;      // the value at time 0, before the first change
    QVector<QPointF> points; // (seconds, value) at each change, in time order
};

class SimulationPlot : public QWidget
{
    Q_OBJECT
public:
    explicit SimulationPlot(QWidget* parent = nullptr);

    // The series to draw and the time span of the run (from 0).
    void setSeries(QVector<PlotSeries> series, double endSeconds);
    const QVector<PlotSeries>& series() const { return m_series; }

    // The colour of the n-th series, as the legend shows it.
    static QColor seriesColor(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVector<PlotSeries> m_series;
    double m_endSeconds = 0;
};

} // namespace velmira::gui
