/*
 * Runs the report command from check to result: it refuses an invalid project, asks for a target
 * file, writes the report and shows an error if that fails. Cancelling the chooser yields an empty
 * path and ends the command silently.
 */
#include "gui/app/ReportCommand.h"

#include "core/base/ProjectFiles.h"
#include "core/base/Workspace.h"
#include "core/exchange/TagExport.h"
#include "core/report/ProjectReport.h"
#include "core/workspace/WorkspaceRules.h"
#include "gui/base/QtText.h"
#include "gui/base/Seams.h"

#include <QApplication>
#include <QStringList>

namespace velmira::gui {

void saveProjectReport(QWidget* parent, const Workspace& workspace)
{
    if (!projectValid(workspace)) {
        messageBoxes().showMessage(parent, fromUtf8(ProjectNotValidMessage));
        return;
    }
    QStringList filters;
    for (const ReportFormatInfo& format : ReportFormats)
        filters << fromUtf8(format.fileFilter);
    // A project folder named Line1 is offered Line1-report with the first format's suffix, inside
    // that folder.
    const std::string suggested = joinPath(workspace.projectDir, fileNameOf(workspace.projectDir) + "-report." +
                                                                     std::string(ReportFormats[0].suffix));
    QString path = saveFileChooser().chooseSaveFile(parent, QStringLiteral("Report"), fromUtf8(suggested),
                                                    filters.join(QStringLiteral(";;")));
    if (path.isEmpty())
        return;
    // A name without a report suffix is written as HTML, the first format offered.
    if (!reportFormatOf(path.toStdString()))
        path += QLatin1Char('.') + fromUtf8(ReportFormats[0].suffix);

    // The write blocks the event loop, hence the wait cursor. It is restored before the error box
    // opens, and each override needs its matching restore.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Status written = writeProjectReport(workspace.projectDir, path.toStdString(), tagExportTimestamp());
    QApplication::restoreOverrideCursor();
    if (!written)
        messageBoxes().showError(parent, fromUtf8(written.error().message()));
}

} // namespace velmira::gui
