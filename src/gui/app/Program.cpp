#include "gui/app/Program.h"

#include "core/base/Workspace.h"
#include "gui/app/Application.h"
#include "gui/app/MainWindow.h"
#include "gui/app/Windows.h"

namespace velmira::gui {

int runProgram(int& argc, char** argv, const std::function<void(QWidget&)>& beforeShow)
{
    GuiApplication app(argc, argv);
    setApplicationTitle();

    Workspace workspace;
    workspace.executableDir = QCoreApplication::applicationDirPath().toStdString();
    AppWindows windows;
    // The dialogs follow the main window's first paint, so the window shows without waiting for them.
    const auto mainWindow = createWindows(workspace, windows, DialogCreation::AfterFirstPaint);
    if (beforeShow)
        beforeShow(*mainWindow);
    mainWindow->show();
    return QApplication::exec();
}

} // namespace velmira::gui
