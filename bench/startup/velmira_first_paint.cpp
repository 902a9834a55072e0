// velmira as shipped, except that it quits right after the main window's first
// paint, so bench/startup.sh can time the cold start up to the first visible
// frame. The quit is queued so the paint in progress completes and is flushed first.
#include "gui/app/GuiMain.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

class ExitAfterFirstPaint : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};

} // namespace

int main(int argc, char** argv)
{
    return velmira::gui::runProgram(
        argc, argv, [](QWidget& window) { window.installEventFilter(new ExitAfterFirstPaint(&window)); });
}
