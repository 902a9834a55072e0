// The shared look of the main window and its small dialogs (background,
// text colour, font), geometry helpers that keep text unclipped when the
// fallback font is wider, and a label that reports clicks.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QStyle>

class QAbstractButton;
class QWidget;

namespace velmira::gui {

inline const QColor WindowBackground{248, 247, 237};
inline const QColor WindowText{51, 51, 51};
inline const QColor StepLabelText{128, 128, 128};

// The family that stands in for the layout's Windows fonts where they are
// not installed: narrow enough that every text fits the designed widths.
inline const QString FallbackFamily = QStringLiteral("DejaVu Sans Condensed");

// `family` where installed, else the fallback family, at the given size.
QFont designFont(const QString& family, int pointSize);

// Verdana at the given size where installed, else the fallback family.
QFont uiFont(int pointSize = 8);

// Background, text colour (of labels, buttons and edits) and font on a window and everything in it.
void applyWindowLook(QWidget* window);

// The style's standard icon for `widget`. On a screen of one device pixel per
// pixel it is made from the style's standard pixmap, the same picture the
// icon would paint there, without decoding the larger sizes the icon holds.
QIcon standardIcon(const QWidget* widget, QStyle::StandardPixmap icon);

// Places a widget at its design rectangle, grown where its text needs more room.
void placeWidget(QWidget* widget, int left, int top, int width, int height);
// Places a label at its design position with its natural size.
void placeLabel(QLabel* label, int left, int top);

// A label that acts as a link: hand cursor, clicked() on a left-button release.
class ClickLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace velmira::gui
