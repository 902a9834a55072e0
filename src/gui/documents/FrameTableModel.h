// The item model of a frame-table grid: 500 rows, one column per editable
// column of the side, over a core FrameTable that holds every cell text. The
// horizontal header gives the column titles, the vertical header the row
// numbers 1 to 500. Copy, paste and clearing go through the core table so the
// grid and the command line apply the same rules.
//
// Every change the user makes (a cell edit, a paste, clearing, the row
// commands) is one command on the model's undo stack; setTable() starts a new
// history. Each grid row carries its frame's byte-map row through the row
// commands (see core/documents/FrameMapLink.h).
#pragma once

#include "core/documents/FrameTable.h"

#include <QAbstractTableModel>
#include <QColor>
#include <span>
#include <string>
#include <vector>

class QUndoStack;

namespace velmira::gui {

// How one editable column looks: its width in pixels and its background.
struct FrameColumnLook
{
    int width;
    QRgb background;
};

class FrameTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    FrameTableModel(const ProjectSide& side, std::span<const FrameColumnLook> looks, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A drop-down column refuses texts other than its entries.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    const FrameTable& table() const { return m_table; }
    const FrameColumn& column(int column) const;
    QUndoStack* undoStack() const { return m_undo; }

    // Replaces every cell (a new showing or a loaded document) and empties the undo history.
    void setTable(FrameTable table);

    // Empties the given cells.
    void clearCells(const QModelIndexList& indexes);

    // Row commands, each one undoable step. False when refused (nothing changed).
    // A blank row above `row`; refused when the last row of the table is not blank.
    bool insertRowAbove(int row);
    // Removes the rows, the rows below moving up.
    bool removeTableRows(const std::vector<std::size_t>& rows, const QString& what = QStringLiteral("Delete rows"));
    // Moves the rows one place up (-1) or down (+1); refused at the ends of the table.
    bool moveTableRows(const std::vector<std::size_t>& rows, int step);
    // Enters frames (cell texts in column order) in the rows right after the
    // last frame row, the rows below moving down, as one step named `what`.
    // Refused when the table has no room for all of them.
    bool appendFrames(const std::vector<std::vector<std::string>>& frames, const QString& what);

    // The bounding rectangle of the indexes as tab-separated lines; cells
    // inside the rectangle that are not selected are copied as empty texts.
    QString copyText(const QModelIndexList& indexes) const;

    // Pastes tab-separated lines with their first cell at `at`; returns the
    // texts that drop-down cells refused (those cells keep their text).
    std::vector<RefusedCell> pasteText(const QModelIndex& at, const QString& text);

    // One cell's text before and after a change.
    struct CellChange
    {
        std::size_t row;
        std::size_t column;
        std::string before;
        std::string after;
    };

private:
    bool isCell(const QModelIndex& index) const;
    void pushCells(std::vector<CellChange> changes, const QString& what);
    bool pushInsert(std::vector<std::size_t> rows, std::vector<FrameRowContent> content, const QString& what);
    void rowsChanged(std::size_t first, std::size_t last);

    FrameTable m_table;
    std::span<const FrameColumnLook> m_looks;
    QUndoStack* m_undo;
};

} // namespace velmira::gui
