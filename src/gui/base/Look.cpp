#include "gui/base/Look.h"

#include <QAbstractButton>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>
#include <QMouseEvent>
#include <QPalette>

namespace velmira::gui {

QFont designFont(const QString& family, int pointSize)
{
    // Asked once per family: a family that is not installed would otherwise be looked for, with its
    // fontconfig fallbacks, at every font the windows build from it. Only the installed families count: a
    // family the font configuration merely maps to another is as missing as one it does not know.
    static QHash<QString, bool> installed;
    auto known = installed.constFind(family);
    if (known == installed.constEnd())
        known = installed.insert(family, QFontDatabase::families().contains(family, Qt::CaseInsensitive));
    QFont font;
    // A font missing here would otherwise be replaced by the wider DejaVu Sans and clip the designed texts.
    if (*known)
        font.setFamilies({family, FallbackFamily});
    else
        font.setFamilies({FallbackFamily});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(pointSize);
    return font;
}

QFont uiFont(int pointSize)
{
    return designFont(QStringLiteral("Verdana"), pointSize);
}

void applyWindowLook(QWidget* window)
{
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, WindowBackground);
    // Captions, button texts and what the edits hold are all written in the one text colour.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(role, WindowText);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    window->setFont(uiFont());
}

QIcon standardIcon(const QWidget* widget, QStyle::StandardPixmap icon)
{
    QStyle* style = widget->style();
    if (widget->devicePixelRatioF() > 1.0)
        return style->standardIcon(icon, nullptr, widget);
    const QPixmap pixmap = style->standardPixmap(icon, nullptr, widget);
    return pixmap.isNull() ? style->standardIcon(icon, nullptr, widget) : QIcon(pixmap);
}

void placeWidget(QWidget* widget, int left, int top, int width, int height)
{
    // Style size hints impose minimum button widths; only the text decides here (and the hint is not asked for).
    QSize needed;
    if (const auto* button = qobject_cast<QAbstractButton*>(widget)) {
        const QFontMetrics metrics(button->font());
        int textWidth = metrics.horizontalAdvance(button->text()) + 8;
        if (!button->icon().isNull())
            textWidth += button->iconSize().width() + 4;
        needed = QSize(textWidth, metrics.height() + 4);
    } else {
        needed = widget->minimumSizeHint();
    }
    widget->setGeometry(left, top, std::max(width, needed.width()), std::max(height, needed.height()));
}

void placeLabel(QLabel* label, int left, int top)
{
    label->move(left, top);
    label->adjustSize();
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

} // namespace velmira::gui
