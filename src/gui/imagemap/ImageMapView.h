// The grid of one image's bytes: 16 cells per line, each numbered, and under
// it the legend of the states and of the frames with their signals, painted
// from the same layout the SVG export writes. A click on a cell that a frame
// byte owns reports the cell; hovering shows who owns it and its signals.
#pragma once

#include "core/exchange/SignalTable.h"
#include "core/imagemap/ImageMapExport.h"

#include <QWidget>
#include <optional>

namespace velmira::gui {

class ImageMapView : public QWidget
{
    Q_OBJECT

public:
    explicit ImageMapView(QWidget* parent);

    // The map and the signals of each frame's data bytes, for the tooltips.
    void setMap(ImageMap map, std::vector<ByteSignals> byteSignals = {});
    const ImageMap& map() const { return m_map; }
    // What the frames' legend says after each frame: its signals.
    const FrameNotes& frameNotes() const { return m_notes; }
    // The layout painted: cells, texts (the legend's among them) and the legend's samples.
    const ImagePicture& picture() const { return m_picture; }

    // The cell (index into map().bytes) under a point of the widget.
    std::optional<std::size_t> cellAt(QPoint point) const;
    QRect cellRect(std::size_t index) const;
    // What hovering the cell shows: its state, owners and their signals.
    QString cellToolTip(std::size_t index) const;
    // The picture as a PNG file's bytes.
    QByteArray png();

signals:
    void cellClicked(std::size_t index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    ImageMap m_map;
    std::vector<ByteSignals> m_signals;
    FrameNotes m_notes;
    ImagePicture m_picture;
};

} // namespace velmira::gui
