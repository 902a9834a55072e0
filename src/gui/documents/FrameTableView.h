// The grid of a frame table: a table view with a fixed title row and number
// column, drop-down editors for columns with entries, and spreadsheet keys
// (Ctrl+C / Ctrl+V as tab-separated text, Delete clears, Enter moves down,
// Tab moves right). Refused pastes are reported once in a plain message box.
//
// Row commands work on the rows of the selection (or the current row):
// Insert above (Ctrl+Shift+=, Ctrl++, Ctrl+Insert), Delete rows (Ctrl+-,
// Ctrl+Delete), Move up and down (Alt+Up, Alt+Down); Undo (Ctrl+Z) and Redo
// (Ctrl+Y, Ctrl+Shift+Z). The same commands are actions for the context menu
// of the row numbers and for buttons.
#pragma once

#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>
#include <optional>
#include <vector>

class QAction;
class QMenu;

namespace velmira::gui {

class FrameTableModel;

// Offers a drop-down list of the column's entries where it has any; no free typing there.
class FrameTableDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

class FrameTableView : public QTableView
{
    Q_OBJECT
public:
    explicit FrameTableView(QWidget* parent = nullptr);

    void setFrameModel(FrameTableModel* model);
    using QTableView::edit;

    // The clipboard actions behind Ctrl+C, Ctrl+V and Delete.
    void copySelection();
    void pasteClipboard();
    void clearSelection();

    // Ends an edit in progress: writes the editor's text to the model, or drops it.
    void commitOpenEditor();
    void discardOpenEditor();
    // True when a cell editor is open with a text other than its cell's.
    bool openEditorChanged() const;

    // The row commands behind the keys, menu and buttons.
    void insertRowAbove();
    void deleteSelectedRows();
    void moveSelectedRows(int step);
    void undo();
    void redo();
    // Runs the row or undo command a key stands for; false when it stands for none.
    bool runCommandKey(QKeyEvent* event);

    // The rows the row commands act on: every row with a selected cell, or the current row.
    std::vector<std::size_t> commandRows() const;

    QAction* insertAction() const { return m_insert; }
    QAction* deleteAction() const { return m_delete; }
    QAction* moveUpAction() const { return m_moveUp; }
    QAction* moveDownAction() const { return m_moveDown; }
    // The context menu of the row numbers, for the rows given.
    QMenu* rowMenu();

signals:
    // The text of a text cell's editor, when it opens and at every change.
    void editorTextChanged(const QModelIndex& index, const QString& text);
    // The cell editor closed, its text written or dropped.
    void editorClosed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void moveCurrent(int rowStep);
    void endOpenEdit(bool commit);
    void selectRows(const std::vector<std::size_t>& rows, int column);
    // Ends an open edit and runs the command on the command rows; selects the rows it returns.
    void runRowCommand(
        const std::function<std::optional<std::vector<std::size_t>>(const std::vector<std::size_t>& rows)>& command);
    void showRowMenu(const QPoint& at);

    FrameTableModel* m_model = nullptr;
    QAction* m_insert;
    QAction* m_delete;
    QAction* m_moveUp;
    QAction* m_moveDown;
    QMenu* m_rowMenu = nullptr;
    QPersistentModelIndex m_editing;      // the cell whose editor is open
    QMetaObject::Connection m_editorText; // its text changes to editorTextChanged
};

} // namespace velmira::gui
