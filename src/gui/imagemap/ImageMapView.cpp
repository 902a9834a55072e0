/*
 * Turns an image map into a laid-out picture and answers questions about it. setMap stores the map
 * and signals, derives the legend notes from the signals and the layout from both; painting, hit
 * testing, tooltips and the PNG export then read those stored results. A byte's index ties them
 * together: cellAt finds it from a point, and cellRect, cellToolTip and the cellClicked signal
 * carry it on.
 */
#include "gui/imagemap/ImageMapView.h"

#include "gui/base/Look.h"

#include <QBuffer>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

namespace velmira::gui {

namespace {

QColor colour(Rgb rgb)
{
    return {rgb.r, rgb.g, rgb.b};
}

} // namespace

ImageMapView::ImageMapView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("imageMapView"));
    // Qt no longer erases the background with this attribute, so paintEvent has to fill the
    // exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QFont font = uiFont();
    font.setPixelSize(FontPixels);
    setFont(font);
}

// The order matters: the notes need the stored signals, and the layout needs the notes because
// they are part of the legend. The fixed size is what a surrounding scroll area scrolls over;
// update() is still needed for a new map whose picture has the same size.
void ImageMapView::setMap(ImageMap map, std::vector<ByteSignals> byteSignals)
{
    m_map = std::move(map);
    m_signals = std::move(byteSignals);
    m_notes = frameSignalNotes(m_signals);
    m_picture = layoutPicture(m_map, 0, m_notes);
    setFixedSize(m_picture.width, m_picture.height);
    update();
}

std::optional<std::size_t> ImageMapView::cellAt(QPoint point) const
{
    for (const PictureCell& cell : m_picture.cells) {
        // The right and bottom edges are excluded: a cell at x = 40 with a width of 30 covers 40
        // to 69, and 70 already belongs to a neighbour starting there.
        if (point.x() >= cell.x && point.x() < cell.x + CellWidth && point.y() >= cell.y &&
            point.y() < cell.y + CellHeight)
            return cell.index;
    }
    return std::nullopt;
}

// Looks the cell up by position in the list, so the layout must keep its cells in the order of the
// map's bytes. An index past the end gives an empty rectangle.
QRect ImageMapView::cellRect(std::size_t index) const
{
    if (index >= m_picture.cells.size())
        return {};
    const PictureCell& cell = m_picture.cells[index];
    return {cell.x, cell.y, CellWidth, CellHeight};
}

QString ImageMapView::cellToolTip(std::size_t index) const
{
    if (index >= m_map.bytes.size())
        return {};
    return QString::fromStdString(byteDescriptionWithSignals(m_map.bytes[index], m_signals));
}

QByteArray ImageMapView::png()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // grab() renders the whole widget through paintEvent, including parts scrolled out of sight.
    grab().toImage().save(&buffer, "PNG");
    return bytes;
}

namespace {

// The corner triangle of a shared byte, `size` pixels along each side.
void paintMark(QPainter& painter, int right, int top, int size)
{
    // With right = 100, top = 20 and size = 8 the corners are (92,20), (100,20) and (100,28).
    const QPoint mark[] = {{right - size, top}, {right, top}, {right, top + size}};
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour(MarkColour));
    painter.drawPolygon(mark, 3);
    // Without this reset the next drawRect would fill its cell with the mark colour instead of
    // drawing just a border.
    painter.setBrush(Qt::NoBrush);
}

// The poll byte's corner letter, in the bold of the picture's font.
void paintPollLetter(QPainter& painter, int left, int top, QColor text)
{
    QFont bold = painter.font();
    bold.setBold(true);
    painter.save();
    painter.setFont(bold);
    painter.setPen(text);
    painter.drawText(QPoint(left + 3, top + FontPixels), QString::fromUtf8(PollLetter.data(), PollLetter.size()));
    painter.restore();
}

} // namespace

void ImageMapView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), colour(PictureBackground));
    painter.setPen(colour(PictureTextColour));
    for (const PictureLabel& label : m_picture.labels) {
        const QString text = QString::fromStdString(label.text);
        // A right-aligned label's x is its right end: at x = 40, a text 12 pixels wide starts at
        // 28.
        const int x = label.alignRight ? label.x - painter.fontMetrics().horizontalAdvance(text) : label.x;
        painter.drawText(QPoint(x, label.y), text);
    }
    for (const PictureCell& cell : m_picture.cells) {
        const QRect rect(cell.x, cell.y, CellWidth, CellHeight);
        if (!event->rect().intersects(rect))
            continue;
        // Later steps paint over earlier ones: fill, hatching, corner mark, poll letter, border,
        // then the number on top.
        painter.fillRect(rect, colour(cell.fill));
        if (cell.hatched)
            painter.fillRect(rect, QBrush(colour(MarkColour), Qt::BDiagPattern));
        if (cell.marked)
            paintMark(painter, cell.x + CellWidth, cell.y, MarkSize);
        if (cell.poll)
            paintPollLetter(painter, cell.x, cell.y, colour(cell.text));
        painter.setPen(colour(CellBorderColour));
        // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so the
        // border is pulled in to stay inside the cell.
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
        painter.setPen(colour(cell.text));
        painter.drawText(rect, Qt::AlignCenter, QString::number(m_map.bytes[cell.index].position));
    }
    for (const PictureSwatch& swatch : m_picture.swatches) {
        const QRect rect(swatch.x, swatch.y, SwatchWidth, SwatchHeight);
        painter.fillRect(rect, colour(swatch.fill));
        if (swatch.hatched)
            painter.fillRect(rect, QBrush(colour(MarkColour), Qt::BDiagPattern));
        // Multiplies before dividing, as 2 / 3 alone is 0 in integers; a size of 8 would become 5.
        if (swatch.marked)
            paintMark(painter, swatch.x + SwatchWidth, swatch.y, MarkSize * 2 / 3);
        if (swatch.poll)
            paintPollLetter(painter, swatch.x, swatch.y, colour(PictureTextColour));
        painter.setPen(colour(CellBorderColour));
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
    }
}

void ImageMapView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Cells without an owner stay silent, as there is no frame byte to report.
        if (auto index = cellAt(event->position().toPoint()); index && !m_map.bytes[*index].owners.empty())
            emit cellClicked(*index);
    }
    QWidget::mousePressEvent(event);
}

bool ImageMapView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // Passing the cell's rectangle makes the tip vanish once the pointer leaves that cell, so
        // a neighbour gets its own text.
        if (auto index = cellAt(help->pos()))
            QToolTip::showText(help->globalPos(), cellToolTip(*index), this, cellRect(*index));
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

} // namespace velmira::gui
