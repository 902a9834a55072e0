// The dialog shared by the two frame tables. A FrameTableLook describes one
// table: its side (ProjectSide: the frame document, its byte map and where the
// workspace keeps their paths), the caption, the window size and the column
// widths and colours. The dialog reloads both documents at every showing; OK asks
// before it would leave frames below an empty Cob-ID unsaved, validates, and
// saves the frame document and its byte map as a pair, each frame with its
// own map row; a refusal that names a row puts the cell editor in its cell.
// Cancel, Escape and the close box close without writing, after asking when
// the grid holds changes. The undo history lasts one showing. While a Cob-ID
// is typed, the bottom bar tells how it reads. The window's size and place
// are kept in the settings file.
//
// "Import…" in the bottom bar reads frames from a DBC file, a candump log or
// a CSV of a frame table (core/exchange/FrameImport), lists them with a tick
// each, and enters the ticked ones after the frame rows as one undoable step;
// as with every edit, nothing is written before OK. The signals of a DBC
// import are kept until then too: OK stores, in the same save as the two
// documents and under the project folder's lock, those of the frames the
// table holds in signals.dbc, as `velmira-cli import` does; Cancel drops
// them with the rows.
//
// Errors: a document that cannot be read is reported in the error box; OK is
// then refused with the same error, so neither file is replaced by what the
// dialog could not read. A failed save is reported and the dialog stays open
// with every cell kept.
#pragma once

#include "core/base/Workspace.h"
#include "core/documents/FrameMapLink.h"
#include "core/exchange/FrameImport.h"
#include "gui/documents/FrameImportDialog.h"
#include "gui/documents/FrameTableModel.h"

#include <QDialog>
#include <QPointer>
#include <optional>
#include <span>
#include <string>
#include <vector>

class QLabel;
class QPushButton;

namespace velmira::gui {

class FrameTableView;

struct FrameTableLook
{
    const ProjectSide* side;
    const char* caption;
    int width;
    int height;
    std::span<const FrameColumnLook> columns;
    const char* placeName;       // the window's section in the settings file
    const char* discardQuestion; // asked when Cancel would drop changes
};

class FrameTableDialog : public QDialog
{
    Q_OBJECT
public:
    FrameTableDialog(Workspace& workspace, const FrameTableLook& look, QWidget* parent);

    // Empties the grid and loads the document; runs at every showing.
    void prepareToShow();
    // Shows the first failing message, if any; true when every frame row passes.
    bool validateEntries();
    // OK: take the text of an open cell editor, validate, save, close.
    void okClicked();
    // Cancel, Escape and the close box: with changes, ask before dropping them;
    // then drop an open cell editor's text and close without writing.
    void reject() override;
    // True when the grid differs from what was loaded, an open cell editor's text included.
    bool hasChanges() const;
    // Ends the showing and its undo history.
    void done(int result) override;

    FrameTableModel* model() const { return m_model; }

    // "Import…": asks for a file through the open-file chooser, then importFile().
    void importFrames();
    // Reads the file and opens the list of its frames (window-modal, it does
    // not block); an unreadable file is reported naming the file and line.
    void importFile(const QString& path);
    // The list of the last import while it is open, else nullptr.
    FrameImportDialog* importDialog() const { return m_importDialog; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::string documentPath() const;
    std::string mapPath() const;
    // Selects the cell a refusal names and opens its editor.
    void pointAt(const Error& error);
    void showReading(const QModelIndex& index, const QString& text);
    // Asks about frames below an empty Cob-ID; false when they stay where they are.
    bool closeGapOrStay();
    // Enters ticked frames as one undoable step; false (with the message shown) when refused.
    bool enterImported(const std::vector<ImportCandidate>& frames, const std::string& fileName);
    // Saves the two documents, and the signals of the imports of this showing with them.
    Status saveEntries();

    Workspace& m_workspace;
    const FrameTableLook& m_look;
    FrameTableModel* m_model;
    FrameTableView* m_grid;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QPushButton* m_import;
    QLabel* m_reading; // how a Cob-ID being typed reads
    QPointer<FrameImportDialog> m_importDialog;
    std::optional<std::string> m_loadError;
    StoredByteMap m_map;
    SignalDatabase m_importedSignals; // of the imports entered in this showing, stored by OK
};

} // namespace velmira::gui
