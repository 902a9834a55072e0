#include "core/base/Comon.h"
#include "gui/app/GuiApplication.h"
#include "gui/app/GuiWindows.h"
#include "gui/app/UVudezediFirmWare.h"

#include <QEvent>
#include <QTimer>

namespace {

// Benchmarks only (bench/startup.sh): with VELMIRA_EXIT_AFTER_FIRST_PAINT=1 the program quits right after the
// main window's first paint, so the cold start up to the first visible frame can be timed. The quit is queued
// so the paint in progress completes and is flushed first.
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
    velmira::gui::GuiApplication app(argc, argv);
    velmira::gui::setApplicationTitle();

    velmira::Workspace workspace;
    workspace.ExeDir = QCoreApplication::applicationDirPath().toStdString();
    velmira::gui::AppWindows windows;
    // The dialogs follow the main window's first paint, so the window shows without waiting for them.
    const auto mainWindow =
        velmira::gui::createWindows(workspace, windows, velmira::gui::DialogCreation::AfterFirstPaint);
    if (qEnvironmentVariableIntValue("VELMIRA_EXIT_AFTER_FIRST_PAINT") == 1)
        mainWindow->installEventFilter(new ExitAfterFirstPaint(mainWindow.get()));
    mainWindow->show();
    return QApplication::exec();
}
