// "Report...": the main window's command that writes the open project's
// commissioning report to an HTML or PDF file the user chooses (through the
// save-file chooser seam), with the same content as `velmira-cli report`.
#pragma once

class QWidget;

namespace velmira {
struct Workspace;
}

namespace velmira::gui {

// Asks for the file and writes the report; a failure is shown and leaves a file already there as it was.
void saveProjectReport(QWidget* parent, const Workspace& workspace);

} // namespace velmira::gui
