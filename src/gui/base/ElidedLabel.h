// A one-line label for a text that may be longer than its room: it shows as
// much as fits its width, ending in "…" when cut, and re-cuts whenever its
// width or font changes. What is cut off is not lost: fullText() keeps it,
// and the owner gives the label a tooltip that shows it.
#pragma once

#include <QLabel>
#include <QString>

namespace velmira::gui {

class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget* parent);

    // The whole text; text() is the part shown.
    void setFullText(const QString& text);
    const QString& fullText() const { return m_fullText; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void elide();

    QString m_fullText;
};

} // namespace velmira::gui
