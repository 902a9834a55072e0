// The frames an import found, listed before they enter a frame table: one
// row each with a tick and the side's columns. Frames whose identifier and
// format the table holds already (or an earlier frame of the file) are
// listed unticked and named as duplicates; the reader's notes (messages left
// out, the bus load of a log) stand below the list.
//
// The dialog only picks. "Import" hands the ticked frames to `enter`, which
// puts them in the grid or shows why not; the list closes only when they
// were entered, so a refusal leaves the user free to untick some.
#pragma once

#include "core/exchange/FrameImport.h"

#include <QDialog>
#include <functional>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace velmira::gui {

class FrameImportDialog : public QDialog
{
    Q_OBJECT
public:
    using Enter = std::function<bool(const std::vector<ImportCandidate>& ticked)>;

    FrameImportDialog(const QString& fileName, ImportSource source, const ProjectSide& side, Enter enter,
                      QWidget* parent);

    // The ticked frames, in the order of the file.
    std::vector<ImportCandidate> tickedFrames() const;
    // Ticks every frame, or none.
    void tickAll(bool ticked);

    QTableWidget* frameList() const { return m_list; }
    QPlainTextEdit* notes() const { return m_notes; }

    // Import: enter the ticked frames; closes when they were entered.
    void accept() override;

private:
    std::vector<ImportCandidate> m_frames;
    Enter m_enter;
    QTableWidget* m_list = nullptr;
    QPlainTextEdit* m_notes = nullptr;
};

} // namespace velmira::gui
