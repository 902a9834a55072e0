// The program's nine windows, created once at start-up and kept until exit.
//
// createWindows() builds the main window first (its constructor sets up the
// workspace), then the eight dialogs as its children, in a fixed order. The
// caller owns the main window; the main window owns every dialog. The program
// itself defers the dialogs until just after the main window's first paint so
// that the window appears sooner; a command that comes earlier creates them
// on the spot.
#pragma once

#include <QDialog>
#include <memory>

namespace velmira {
struct Workspace;
}

namespace velmira::gui {

class MainWindow;
class NewProjectDialog;
class AboutDialog;

struct AppWindows
{
    MainWindow* main = nullptr;
    NewProjectDialog* newProject = nullptr;
    AboutDialog* about = nullptr;
    QDialog* communication = nullptr;  // CommunicationDialog
    QDialog* receivedMap = nullptr;    // ReceivedByteMapDialog
    QDialog* sentMap = nullptr;        // SentByteMapDialog
    QDialog* sentFrames = nullptr;     // SentFramesDialog
    QDialog* receivedFrames = nullptr; // ReceivedFramesDialog
    QDialog* updateDevice = nullptr;   // DeviceUpdateDialog
};

// When the eight dialogs are created: at once, or right after the main window's first paint.
enum class DialogCreation
{
    Now,
    AfterFirstPaint
};

// Installs the links between windows of different subsystems (a byte-map
// editor's "Image Map" window); createWindows() calls it, and so does a test
// that builds an editor on its own.
void linkWindows();

// Creates the main window (which lays out the workspace and restores the last
// project) and then the dialogs; the returned main window owns all of them.
// windows is filled in as they are created, so with AfterFirstPaint the caller
// keeps it alive as long as the main window.
std::unique_ptr<MainWindow> createWindows(Workspace& workspace, AppWindows& windows,
                                          DialogCreation creation = DialogCreation::Now);

} // namespace velmira::gui
