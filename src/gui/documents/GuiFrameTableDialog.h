// The dialog shared by the two frame tables. A FrameTableLook describes one
// side: the document part (FrameTableSide), the caption, the window size,
// the column widths and colours and which workspace path holds the document.
// The dialog reloads its document at every showing, validates on OK, saves
// atomically and closes; Cancel and the close box close without writing.
//
// Errors: a document that cannot be read is reported in the error box; the
// table then stays empty and OK is refused with the same error, so the file
// is never replaced by an empty table. A failed save is reported and the
// dialog stays open with every cell kept.
#pragma once

#include "core/base/Comon.h"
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

    FrameTableModel* model() const { return m_model; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::string documentPath() const;

    Workspace& m_workspace;
    const FrameTableLook& m_look;
    FrameTableModel* m_model;
    FrameTableView* m_grid;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    std::optional<std::string> m_loadError;
};

} // namespace velmira::gui
