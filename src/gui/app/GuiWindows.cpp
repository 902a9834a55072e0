#include "gui/app/GuiWindows.h"

#include "gui/app/UAbout.h"
#include "gui/app/UVudezediFirmWare.h"
#include "gui/app/Unewp.h"
#include "gui/documents/UCAN_Rec_Frames.h"
#include "gui/documents/UCAN_Send_Frame.h"
#include "gui/documents/U_Rec_Info.h"
#include "gui/documents/U_Sen_Info.h"
#include "gui/documents/Upargen.h"
#include "gui/update/UBootTCP.h"

#include <QEvent>
#include <QTimer>

namespace velmira::gui {

namespace {

// Creates the dialogs once the main window has painted for the first time. The creation is queued, not done in
// the paint handler, so the first frame is finished and handed to the window system before the dialogs are built.
class CreateDialogsAfterFirstPaint : public QObject
{
public:
    explicit CreateDialogsAfterFirstPaint(TFVudezediFirmWare* main) : QObject(main), m_main(main) {}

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
    TFVudezediFirmWare* m_main;
};

void createDialogs(Workspace& workspace, TFVudezediFirmWare* main, AppWindows& windows)
{
    windows = AppWindows{};
    windows.main = main;
    // One line per window, in start-up order; each window is created once and kept.
    windows.saveproj = new TFsaveproj(workspace, main);
    windows.about = new TFAbout(workspace, main);
    windows.pargen = new TFpargen(workspace, main);
    windows.recInfo = new TF_Rec_Info(workspace, main);
    windows.senInfo = new TF_Sen_Info(workspace, main);
    windows.sendFrame = new TFCAN_Send_Frame(workspace, main);
    windows.recFrames = new TFCAN_Rec_Frames(workspace, main);
    windows.bootTcp = new TFBootTCP(workspace, main);
    main->setWindows(windows);
}

} // namespace

std::unique_ptr<TFVudezediFirmWare> createWindows(Workspace& workspace, AppWindows& windows, DialogCreation creation)
{
    auto main = std::make_unique<TFVudezediFirmWare>(workspace);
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
