// The program's run from start-up to exit: the application, the workspace,
// the windows, the event loop.
#pragma once

#include <functional>

class QWidget;

namespace velmira::gui {

// Runs the program; `beforeShow`, when given, sees the main window just before
// it is first shown (the start-up benchmark watches its first paint there).
int runProgram(int& argc, char** argv, const std::function<void(QWidget&)>& beforeShow = {});

} // namespace velmira::gui
