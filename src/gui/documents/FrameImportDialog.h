// The frames an import found, listed before they enter a frame table: one
// row each with a tick and the side's columns. Frames whose identifier and
// format the table holds already (or an earlier frame of the file) are
// listed unticked and named as duplicates; the reader's notes (messages left
// out, the bus load of a log, the J1939 null address) stand below the list.
//
// For a DBC file with a node list, "Node" chooses the messages one node sends
// (sent side) or receives ("all nodes" by default), as `import --node` does;
// for a DBC file that declares J1939, "Source address" puts the installed
// ECU's (or the converter's) address into every identifier, as
// `import --source-address` does. Either reads the file again through `read`
// and lists what it finds, keeping the ticks of frames still listed.
//
// The dialog only picks. "Import" hands the ticked frames and the source they
// came from to `enter`, which puts them in the grid or shows why not; the list
// closes only when they were entered, so a refusal leaves the user free to
// untick some. A source that must not be imported as read (sent frames from
// the null address) or a source address that is not one shows why in the
// notes, and Import is disabled until it is mended.
#pragma once

#include "core/exchange/FrameImport.h"

#include <QDialog>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace velmira::gui {

class FrameImportDialog : public QDialog
{
    Q_OBJECT
public:
    // Reads the file again with the node and source address chosen, duplicates marked.
    using Read = std::function<Result<ImportSource>(const ImportOptions& options)>;
    using Enter = std::function<bool(const std::vector<ImportCandidate>& ticked, const ImportSource& source)>;

    FrameImportDialog(const QString& fileName, ImportSource source, const ProjectSide& side, Read read, Enter enter,
                      QWidget* parent);

    // The ticked frames, in the order of the file.
    std::vector<ImportCandidate> tickedFrames() const;
    // Ticks every frame, or none.
    void tickAll(bool ticked);

    QTableWidget* frameList() const { return m_list; }
    QPlainTextEdit* notes() const { return m_notes; }
    QComboBox* nodeChoice() const { return m_node; }
    QLineEdit* sourceAddress() const { return m_address; }
    QPushButton* importButton() const { return m_importButton; }

    // Import: enter the ticked frames; closes when they were entered.
    void accept() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The tick of each identifier and format listed.
    using Ticks = std::map<std::pair<std::uint32_t, bool>, bool>;

    // Reads the file again with the node and the source address the fields hold.
    void readAgain();
    // Fills the list, the summary and the notes from m_source; a frame listed
    // before keeps its tick from `ticks`.
    void showSource(const Ticks& ticks);
    void showNotes();

    QString m_fileName;
    const ProjectSide& m_side;
    ImportSource m_source;
    Read m_read;
    Enter m_enter;
    std::optional<std::string> m_problem; // why Import is disabled, shown first in the notes
    QString m_addressRead;                // the source address text the list was read with
    QLabel* m_summary = nullptr;
    QComboBox* m_node = nullptr;
    QLineEdit* m_address = nullptr;
    QTableWidget* m_list = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    QPushButton* m_importButton = nullptr;
};

} // namespace velmira::gui
