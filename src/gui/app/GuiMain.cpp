#include "gui/app/GuiMain.h"

#include "core/base/Comon.h"
#include "gui/app/GuiApplication.h"
#include "gui/app/GuiWindows.h"
#include "gui/app/UVudezediFirmWare.h"

namespace velmira::gui {

int runProgram(int& argc, char** argv, const std::function<void(QWidget&)>& beforeShow)
{
    GuiApplication app(argc, argv);
    setApplicationTitle();

    Workspace workspace;
    workspace.ExeDir = QCoreApplication::applicationDirPath().toStdString();
    AppWindows windows;
    // The dialogs follow the main window's first paint, so the window shows without waiting for them.
    const auto mainWindow = createWindows(workspace, windows, DialogCreation::AfterFirstPaint);
    if (beforeShow)
        beforeShow(*mainWindow);
    mainWindow->show();
    return QApplication::exec();
}

} // namespace velmira::gui
