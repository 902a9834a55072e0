// Keeps a window's place between runs: rememberWindowPlace() watches the
// window, and at every showing puts it where it was last hidden (read from
// the settings file the first time), fitted into the screen it opens on; at
// every hiding it writes its place to the settings file
// (core/workspace/WindowPlacement.h). A window of fixed size keeps its size
// and takes only the position.
//
// Nothing is kept for a workspace without a folder. A settings file that
// cannot be written loses only the place: the main window's close reports it.
#pragma once

#include <QString>

class QWidget;

namespace velmira {
struct Workspace;
}

namespace velmira::gui {

// `name` is the window's own section name in the settings file; the watcher lives as long as the window.
void rememberWindowPlace(QWidget* window, const Workspace& workspace, const QString& name);

// True when the current showing put the window at a remembered place, so a
// window that places itself (centred on the screen) leaves it there.
bool placedFromMemory(const QWidget* window);

} // namespace velmira::gui
