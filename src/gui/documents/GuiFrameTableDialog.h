// The dialog shared by the two frame tables. A FrameTableLook describes one
// side: the document part (FrameTableSide), its byte map, the caption, the
// window size, the column widths and colours and which workspace paths hold
// the documents. The dialog reloads both documents at every showing; OK asks
// before it would leave frames below an empty Cob-ID unsaved, validates, and
// saves the frame document and its byte map as a pair, each frame with its
// own map row; Cancel and the close box close without writing. The undo
// history lasts one showing.
//
// Errors: a document that cannot be read is reported in the error box; OK is
// then refused with the same error, so neither file is replaced by what the
// dialog could not read. A failed save is reported and the dialog stays open
// with every cell kept.
#pragma once

#include "core/base/Comon.h"
#include "core/documents/FrameMapLink.h"
#include "gui/documents/GuiFrameTableModel.h"

#include <QDialog>
#include <optional>
#include <span>
#include <string>

class QPushButton;

namespace velmira::gui {

class FrameTableView;

struct FrameTableLook
{
    const FrameTableSide* side;
    const char* caption;
    int width;
    int height;
    std::span<const FrameColumnLook> columns;
    std::string Workspace::*path;
    const ByteMapSide* mapSide;
    std::string Workspace::*mapPath;
};

class FrameTableDialog : public QDialog
{
    Q_OBJECT
public:
    FrameTableDialog(Workspace& workspace, const FrameTableLook& look, QWidget* parent);

    // Empties the grid and loads the document; runs at every showing.
    void FormShow();
    // Shows the first failing message, if any; true when every frame row passes.
    bool controllo_dati();
    // OK: take the text of an open cell editor, validate, save, close.
    void bitbtn1Click();
    // Cancel and the close box: drop an open cell editor's text, close without writing.
    void reject() override;
    // Ends the showing and its undo history.
    void done(int result) override;

    FrameTableModel* model() const { return m_model; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::string documentPath() const;
    std::string mapPath() const;
    // Asks about frames below an empty Cob-ID; false when they stay where they are.
    bool closeGapOrStay();

    Workspace& m_workspace;
    const FrameTableLook& m_look;
    FrameTableModel* m_model;
    FrameTableView* m_grid;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    std::optional<std::string> m_loadError;
    StoredByteMap m_map;
};

} // namespace velmira::gui
