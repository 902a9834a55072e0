// The grid of a frame table: a table view with a fixed title row and number
// column, drop-down editors for columns with entries, and spreadsheet keys
// (Ctrl+C / Ctrl+V as tab-separated text, Delete clears, Enter moves down,
// Tab moves right). Refused pastes are reported once in a plain message box.
#pragma once

#include <QStyledItemDelegate>
#include <QTableView>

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

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void moveCurrent(int rowStep);
    void endOpenEdit(bool commit);

    FrameTableModel* m_model = nullptr;
    QPersistentModelIndex m_editing; // the cell whose editor is open
};

} // namespace velmira::gui
