#include "gui/app/Windows.h"

#include "gui/app/AboutDialog.h"
#include "gui/app/MainWindow.h"
#include "gui/app/NewProjectDialog.h"
#include "gui/documents/ByteMapDialogs.h"
#include "gui/documents/CommunicationDialog.h"
#include "gui/documents/FrameTableDialogs.h"
#include "gui/imagemap/ImageMapWindow.h"
#include "gui/update/DeviceUpdateDialog.h"

#include <QEvent>
#include <QTimer>

namespace velmira::gui {

namespace {

// Creates the dialogs once the main window has painted for the first time. The creation is queued, not done in
// the paint handler, so the first frame is finished and handed to the window system before the dialogs are built.
class CreateDialogsAfterFirstPaint : public QObject
{
public:
    explicit CreateDialogsAfterFirstPaint(MainWindow* main) : QObject(main), m_main(main) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_main && event->type() == QEvent::Paint) {
            m_main->removeEventFilter(this);
            QTimer::singleShot(0, m_main, [main = m_main] {
                // A main window closed meanwhile means the program is ending: no command can follow, and
                // should one still come, it creates the dialogs itself.
                if (main->isVisible())
                    main->ensureDialogs();
            });
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    MainWindow* m_main;
};

void createDialogs(Workspace& workspace, MainWindow* main, AppWindows& windows)
{
    windows = AppWindows{};
    windows.main = main;
    // One line per window, in start-up order; each window is created once and kept.
    windows.newProject = new NewProjectDialog(workspace, main);
    windows.about = new AboutDialog(workspace, main);
    windows.communication = new CommunicationDialog(workspace, main);
    windows.receivedMap = new ReceivedByteMapDialog(workspace, main);
    windows.sentMap = new SentByteMapDialog(workspace, main);
    windows.sentFrames = new SentFramesDialog(workspace, main);
    windows.receivedFrames = new ReceivedFramesDialog(workspace, main);
    windows.updateDevice = new DeviceUpdateDialog(workspace, main);
    main->setWindows(windows);
}

} // namespace

void linkWindows()
{
    setImageMapOpener(
        [](ImageMapSource& source, QWidget* parent) -> LinkedImageMap* { return new ImageMapWindow(source, parent); });
}

std::unique_ptr<MainWindow> createWindows(Workspace& workspace, AppWindows& windows, DialogCreation creation)
{
    linkWindows();
    auto main = std::make_unique<MainWindow>(workspace);
    windows = AppWindows{};
    windows.main = main.get();
    main->deferDialogs([&workspace, &windows, main = main.get()] { createDialogs(workspace, main, windows); });
    if (creation == DialogCreation::Now)
        main->ensureDialogs();
    else
        main->installEventFilter(new CreateDialogsAfterFirstPaint(main.get()));
    return main;
}

} // namespace velmira::gui
