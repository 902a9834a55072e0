/*
 * Keeps the whole text apart from the shown one, so every cut starts from m_fullText and a widened
 * label regains its lost characters.
 */
#include "gui/base/ElidedLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QResizeEvent>

namespace velmira::gui {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    // Takes the room the layout leaves and never widens its row for a long text.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString& text)
{
    m_fullText = text;
    elide();
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        elide();
}

// With a contents width of 120 and a margin of 2, the text gets 116 pixels. Setting only a changed
// text avoids needless layout updates and repaints.
void ElidedLabel::elide()
{
    const int room = contentsRect().width() - 2 * margin();
    const QString shown = fontMetrics().elidedText(m_fullText, Qt::ElideRight, room);
    if (shown != text())
        setText(shown);
}

} // namespace velmira::gui
