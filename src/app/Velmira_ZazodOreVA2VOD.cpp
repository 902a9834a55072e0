/*
 * Starts the GUI: application object, workspace, windows, then the event loop, whose result
 * becomes the exit status.
 */
#include "app/Comon.h"
#include "app/GuiApplication.h"
#include "app/GuiWindows.h"
#include "app/UVudezediFirmWare.h"

int main(int argc, char** argv)
{
    velmira::gui::GuiApplication app(argc, argv);
    velmira::gui::setApplicationTitle();

    // Declared before the main window, so it is destroyed after it.
    velmira::Workspace workspace;
    workspace.ExeDir = QCoreApplication::applicationDirPath().toStdString();
    velmira::gui::AppWindows windows;
    const auto mainWindow = velmira::gui::createWindows(workspace, windows);
    mainWindow->show();
    return QApplication::exec();
}
