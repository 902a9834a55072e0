/*
 * Paints the command icons with QPainter on a grid of 16 logical units. commandIcon() prepares a
 * transparent image for the screen's pixel ratio and hands a painter on it to draw(), which picks
 * the drawing for the requested icon. The drawings share helpers for pages, text lines, arrows and
 * tables. Pen and brush stay on the painter from one helper to the next, so a drawing has to set
 * what it needs before its own shapes. Later shapes cover earlier ones, which makes the order of
 * the calls part of the picture.
 */
#include "gui/app/CommandIcons.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <cmath>
#include <initializer_list>

namespace velmira::gui {

namespace {

// Side of the grid in logical units. The drawings use fixed coordinates made for 16, so a larger
// value would add empty space rather than enlarge them.
constexpr int IconSize = 16;

const QColor Ink{70, 70, 70};
const QColor Paper{255, 255, 255};
const QColor Blue{38, 110, 196};
const QColor LightBlue{205, 224, 247};
const QColor Green{36, 146, 78};
const QColor Red{196, 52, 44};
const QColor FolderBack{214, 166, 58};
const QColor FolderFront{245, 205, 105};
const QColor DeviceGrey{196, 198, 202};

// Lines are drawn on half pixels so that a 1-pixel outline covers whole pixels at a ratio of 1.
void outline(QPainter& painter, const QColor& color = Ink)
{
    // A square cap lengthens a line by half the pen width at both ends: from 1.5 to 14.5 it covers
    // 1 to 15, which is whole pixels at a ratio of 1. The miter join keeps corners sharp.
    painter.setPen(QPen(color, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
}

QPolygonF polygon(std::initializer_list<QPointF> points)
{
    return QPolygonF(QList<QPointF>(points));
}

// A sheet of paper with a folded top-right corner, from (left, top) to (right, bottom).
void drawPage(QPainter& painter, qreal left, qreal top, qreal right, qreal bottom)
{
    const qreal fold = 3;
    outline(painter);
    painter.setBrush(Paper);
    // The outline cuts the corner diagonally. For a page from (2.5, 1.5) to (11.5, 14.5) the cut
    // runs from (8.5, 1.5) to (11.5, 4.5).
    painter.drawPolygon(
        polygon({{left, top}, {right - fold, top}, {right, top + fold}, {right, bottom}, {left, bottom}}));
    // This also leaves the painter without a fill, so a caller that draws a filled shape next must
    // set its own brush.
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(polygon({{right - fold, top}, {right - fold, top + fold}, {right, top + fold}}));
}

// Text lines on a page, one every two pixels; `top` on a half pixel keeps them sharp.
void drawTextLines(QPainter& painter, qreal left, qreal right, qreal top, int count, const QColor& color)
{
    outline(painter, color);
    // A top of 5.5 and a count of 3 give lines at 5.5, 7.5 and 9.5; a count of 0 draws nothing.
    for (int line = 0; line < count; ++line)
        painter.drawLine(QPointF(left, top + 2 * line), QPointF(right, top + 2 * line));
}

// A vertical arrow filling the icon, pointing down or up.
void drawArrow(QPainter& painter, bool down, const QColor& color)
{
    // The points describe the downward arrow, with its tip at (8, 14.5).
    QPolygonF arrow = polygon({{6, 1.5}, {10, 1.5}, {10, 8}, {13.5, 8}, {8, 14.5}, {2.5, 8}, {6, 8}});
    if (!down) {
        // Mirrors the arrow about the middle of the icon: the tip moves from 14.5 to 1.5 and the
        // shaft's end from 1.5 to 14.5. Half pixels stay half pixels, so the edges keep their
        // sharpness.
        for (QPointF& point : arrow)
            point.setY(IconSize - point.y());
    }
    painter.setPen(QPen(color.darker(130), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(color);
    painter.drawPolygon(arrow);
}

// A byte map: a table whose head row is in the side's colour.
void drawTable(QPainter& painter, const QColor& head)
{
    const QRectF table(1.5, 2.5, 13, 12);
    // The areas are filled without a pen first and the lines drawn last, as a later fill would
    // cover half the width of the lines along its edge.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Paper);
    painter.drawRect(table);
    painter.setBrush(head);
    painter.drawRect(QRectF(table.left(), table.top(), table.width(), 3));
    outline(painter);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(table);
    for (const qreal x : {5.5, 9.5})
        painter.drawLine(QPointF(x, table.top()), QPointF(x, table.bottom()));
    // The first line, at 5.5, is the lower edge of the head row (2.5 + 3). With the frame these
    // lines make four rows, each 3 high.
    for (const qreal y : {5.5, 8.5, 11.5})
        painter.drawLine(QPointF(table.left(), y), QPointF(table.right(), y));
}

void drawNewProject(QPainter& painter)
{
    drawPage(painter, 2.5, 1.5, 11.5, 14.5);
    // A green plus in a disc at the lower right: something is created.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Green);
    painter.drawEllipse(QPointF(11.5, 11.5), 4, 4);
    // Flat caps end the strokes exactly at 9 and 14, well inside the disc, which reaches from 7.5
    // to 15.5.
    painter.setPen(QPen(Paper, 1.6, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(QPointF(11.5, 9), QPointF(11.5, 14));
    painter.drawLine(QPointF(9, 11.5), QPointF(14, 11.5));
}

void drawOpenProject(QPainter& painter)
{
    outline(painter, FolderBack.darker(150));
    painter.setBrush(FolderBack);
    // The back with its tab comes first; the slanted front is then painted over its lower part.
    painter.drawPolygon(polygon({{1.5, 3.5}, {6, 3.5}, {7.5, 5}, {13.5, 5}, {13.5, 13.5}, {1.5, 13.5}}));
    painter.setBrush(FolderFront);
    painter.drawPolygon(polygon({{1.5, 13.5}, {4, 7.5}, {15.5, 7.5}, {13.5, 13.5}}));
}

void drawCommunication(QPainter& painter)
{
    outline(painter);
    painter.setBrush(LightBlue);
    painter.drawRect(QRectF(1.5, 1.5, 13, 9));
    painter.drawLine(QPointF(8, 10.5), QPointF(8, 12.5));
    painter.drawLine(QPointF(4.5, 12.5), QPointF(11.5, 12.5));
    // The network the settings address: a line to the right with a node on it.
    outline(painter, Blue);
    painter.drawLine(QPointF(1.5, 14.5), QPointF(14.5, 14.5));
    painter.drawLine(QPointF(8, 12.5), QPointF(8, 14.5));
    // The lines fall at 3.5, 5.5 and 7.5, inside the screen, whose lower edge is at 10.5.
    drawTextLines(painter, 3.5, 9.5, 3.5, 3, Blue);
}

void drawCompare(QPainter& painter)
{
    drawPage(painter, 1.5, 1.5, 9.5, 11.5);
    drawTextLines(painter, 3.5, 6.5, 5.5, 3, Ink);
    // Drawn after the first page and its text, so that it overlaps them and appears to lie in
    // front.
    drawPage(painter, 6.5, 4.5, 14.5, 14.5);
    // One line removed, one added: what a comparison shows.
    outline(painter, Red);
    painter.drawLine(QPointF(8.5, 8.5), QPointF(12.5, 8.5));
    outline(painter, Green);
    painter.drawLine(QPointF(8.5, 10.5), QPointF(12.5, 10.5));
    outline(painter);
    painter.drawLine(QPointF(8.5, 12.5), QPointF(12.5, 12.5));
}

void drawUpdateDevice(QPainter& painter)
{
    outline(painter);
    painter.setBrush(DeviceGrey);
    painter.drawRoundedRect(QRectF(1.5, 9.5, 13, 5), 1, 1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Green);
    painter.drawEllipse(QPointF(4, 12), 1, 1);
    painter.setBrush(Blue);
    painter.drawEllipse(QPointF(7, 12), 1, 1);
    // The images go down into the device.
    painter.setPen(QPen(Blue.darker(130), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Blue);
    // The tip ends at 8.5, one unit above the casing's upper edge at 9.5.
    painter.drawPolygon(polygon({{10, 0.5}, {13, 0.5}, {13, 4.5}, {15, 4.5}, {11.5, 8.5}, {8, 4.5}, {10, 4.5}}));
}

void drawReport(QPainter& painter)
{
    drawPage(painter, 2.5, 1.5, 13.5, 14.5);
    drawTextLines(painter, 4.5, 9.5, 4.5, 2, Ink);
    // A small bar chart below the text.
    painter.setPen(Qt::NoPen);
    // Heights of the bars, with pointers to the shared colours so that no QColor is copied.
    const std::pair<qreal, const QColor*> bars[] = {{3, &Blue}, {5, &Green}, {2, &Blue}};
    qreal x = 5;
    for (const auto& [height, color] : bars) {
        painter.setBrush(*color);
        // The bars stand on a common base at y = 13, so a height of 5 starts at y = 8. Being 1.8
        // wide and 2.5 apart, they leave gaps of 0.7.
        painter.drawRect(QRectF(x, 13 - height, 1.8, height));
        x += 2.5;
    }
}

void drawSimulate(QPainter& painter)
{
    painter.setPen(QPen(Green.darker(130), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Green);
    painter.drawPolygon(polygon({{4.5, 2.5}, {13.5, 8}, {4.5, 13.5}}));
}

void drawAbout(QPainter& painter)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(Blue);
    painter.drawEllipse(QPointF(8, 8), 7, 7);
    painter.setBrush(Paper);
    // The dot and the bar below it form a letter "i", both centred on x = 8.
    painter.drawEllipse(QPointF(8, 4.5), 1.4, 1.4);
    painter.drawRect(QRectF(6.8, 7, 2.4, 6));
}

void draw(QPainter& painter, CommandIcon icon)
{
    // There is no default case, which lets a compiler warn when a new CommandIcon has no drawing.
    // A value without a case leaves the image transparent.
    switch (icon) {
    case CommandIcon::NewProject:
        return drawNewProject(painter);
    case CommandIcon::OpenProject:
        return drawOpenProject(painter);
    case CommandIcon::Communication:
        return drawCommunication(painter);
    case CommandIcon::Compare:
        return drawCompare(painter);
    case CommandIcon::ReceiveFrames:
        return drawArrow(painter, true, Blue);
    case CommandIcon::ReceivedMap:
        return drawTable(painter, LightBlue);
    case CommandIcon::SendFrames:
        return drawArrow(painter, false, Green);
    case CommandIcon::SentMap:
        return drawTable(painter, Green.lighter(170));
    case CommandIcon::UpdateDevice:
        return drawUpdateDevice(painter);
    case CommandIcon::Report:
        return drawReport(painter);
    case CommandIcon::Simulate:
        return drawSimulate(painter);
    case CommandIcon::About:
        return drawAbout(painter);
    }
}

} // namespace

QIcon commandIcon(CommandIcon icon, qreal devicePixelRatio)
{
    // A ratio of zero or less would give an image without pixels, so it counts as 1.
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    // Rounded up so that the grid fits whole: a ratio of 1.25 gives 20 pixels, and 1.1 gives 18
    // for the 17.6 needed.
    const int side = static_cast<int>(std::ceil(IconSize * ratio));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter starts, because the painter takes its scale from the image; the
    // drawings can then keep to the 16-unit grid at other ratios too.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter, icon);
    // The painter must let go of the image before its contents are moved into the pixmap, which
    // keeps the device pixel ratio.
    painter.end();
    return QIcon(QPixmap::fromImage(std::move(image)));
}

} // namespace velmira::gui
