/*
 * Shows a FrameTable to Qt views and turns each edit into a step on an undo stack. Cell edits,
 * clearing and pasting become a list of cell changes for pushCells(); inserting, removing and
 * moving rows push steps of their own. Everything is checked before the push, because QUndoStack
 * runs redo() during it and so makes the edit there. Row edits shift content within a fixed number
 * of rows, so they are announced as changed data, not as inserted or removed rows. setTable() goes
 * round the stack and empties it.
 */
#include "gui/documents/FrameTableModel.h"

#include "gui/base/QtText.h"

#include <QUndoStack>
#include <algorithm>
#include <functional>
#include <memory>

namespace velmira::gui {

namespace {

// An undo step made of two actions: the first run of redo() is the edit itself.
class EditCommand : public QUndoCommand
{
public:
    EditCommand(const QString& text, std::function<void()> redo, std::function<void()> undo)
        : QUndoCommand(text), m_redo(std::move(redo)), m_undo(std::move(undo))
    {
    }
    void redo() override { m_redo(); }
    void undo() override { m_undo(); }

private:
    // Both actions hold the model's pointer; the stack is the model's child, so it goes when the
    // model does.
    std::function<void()> m_redo;
    std::function<void()> m_undo;
};

// The sign has to be checked before the call: -1 would wrap to the largest size_t.
std::size_t toSize(int value)
{
    return static_cast<std::size_t>(value);
}

} // namespace

bool FrameTableModel::isCell(const QModelIndex& index) const
{
    return index.isValid() && index.model() == this && index.row() < rowCount() && index.column() < columnCount();
}

// The looks arrive as a span, which owns nothing, so the array behind it must outlive the model.
FrameTableModel::FrameTableModel(const ProjectSide& side, std::span<const FrameColumnLook> looks, QObject* parent)
    : QAbstractTableModel(parent), m_table(side), m_looks(looks), m_undo(new QUndoStack(this))
{
}

int FrameTableModel::rowCount(const QModelIndex& parent) const
{
    // In a flat table no cell has children; Qt expects 0 for a valid parent.
    return parent.isValid() ? 0 : static_cast<int>(m_table.rowCount());
}

int FrameTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_table.columnCount());
}

// Unchecked: the caller must have made sure that the column exists.
const FrameColumn& FrameTableModel::column(int column) const
{
    return m_table.side().columns[toSize(column)];
}

QVariant FrameTableModel::data(const QModelIndex& index, int role) const
{
    if (!isCell(index))
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return fromUtf8(m_table.cell(toSize(index.row()), toSize(index.column())));
    case Qt::BackgroundRole:
        // A column without a look keeps the view's own background.
        if (toSize(index.column()) < m_looks.size())
            return QColor(m_looks[toSize(index.column())].background);
        return {};
    default:
        return {};
    }
}

QVariant FrameTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || section < 0)
        return {};
    if (orientation == Qt::Horizontal) {
        if (toSize(section) >= m_table.columnCount())
            return {};
        return fromUtf8(column(section).title);
    }
    if (toSize(section) >= m_table.rowCount())
        return {};
    // Rows count from 1 for the user: section 0 reads "1".
    return QString::number(section + 1);
}

Qt::ItemFlags FrameTableModel::flags(const QModelIndex& index) const
{
    if (!isCell(index))
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool FrameTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !isCell(index))
        return false;
    std::string text = value.toString().toStdString();
    if (!column(index.column()).accepts(text))
        return false;
    const std::string& before = m_table.cell(toSize(index.row()), toSize(index.column()));
    // Unchanged text counts as accepted but adds no step, so opening and closing an editor does
    // not make the table look edited.
    if (text == before)
        return true;
    pushCells({{toSize(index.row()), toSize(index.column()), before, std::move(text)}}, QStringLiteral("Edit cell"));
    return true;
}

// Makes one undo step of all the changes: redo writes each `after`, undo each `before`. Both run
// the list in the same order, so a cell must not be listed with two different `before` texts: A to
// B, then B to C, would be undone to B.
void FrameTableModel::pushCells(std::vector<CellChange> changes, const QString& what)
{
    if (changes.empty())
        return;
    auto shared = std::make_shared<const std::vector<CellChange>>(std::move(changes));
    auto apply = [this, shared](bool after) {
        // Starts as an empty range that the first change replaces; changes in rows 5, 2 and 9
        // announce rows 2 to 9.
        std::size_t first = m_table.rowCount();
        std::size_t last = 0;
        for (const CellChange& change : *shared) {
            m_table.setCell(change.row, change.column, after ? change.after : change.before);
            first = std::min(first, change.row);
            last = std::max(last, change.row);
        }
        rowsChanged(first, last);
    };
    m_undo->push(new EditCommand(
        what, [apply] { apply(true); }, [apply] { apply(false); }));
}

void FrameTableModel::rowsChanged(std::size_t first, std::size_t last)
{
    // Has to come before the subtraction below, which would wrap in a table without rows.
    if (first > last || first >= m_table.rowCount())
        return;
    // Only the text roles are named, since the background depends on the column alone.
    emit dataChanged(index(static_cast<int>(first), 0),
                     index(static_cast<int>(std::min(last, m_table.rowCount() - 1)), columnCount() - 1),
                     {Qt::DisplayRole, Qt::EditRole});
}

bool FrameTableModel::insertRowAbove(int row)
{
    if (row < 0 || toSize(row) >= m_table.rowCount())
        return false;
    return pushInsert({toSize(row)}, {FrameRowContent{}}, QStringLiteral("Insert row"));
}

// `rows` must be ascending, with one content entry each, and no longer than the table, or the
// subtraction below would wrap and skip the blank check.
bool FrameTableModel::pushInsert(std::vector<std::size_t> rows, std::vector<FrameRowContent> content,
                                 const QString& what)
{
    if (rows.empty())
        return false;
    // Only blank rows may be pushed off the bottom; check before anything is recorded.
    for (std::size_t row = m_table.rowCount() - rows.size(); row < m_table.rowCount(); ++row) {
        // A row pushed off the bottom is not recorded, so undo could not restore its text. In a
        // table of 100 rows, inserting 3 needs rows 97 to 99 blank.
        if (!m_table.isBlankRow(row))
            return false;
    }
    // Shared by both actions: undo refills it with the rows it takes out, and a later redo inserts
    // those.
    auto inserted = std::make_shared<std::vector<FrameRowContent>>(std::move(content));
    const std::size_t first = rows.front();
    m_undo->push(new EditCommand(
        what,
        [this, rows, inserted, first] {
            m_table.insertRows(rows, *inserted);
            // Every row below the first inserted one may have shifted, so the range runs to the
            // end.
            rowsChanged(first, m_table.rowCount() - 1);
        },
        [this, rows, inserted, first] {
            *inserted = m_table.removeRows(rows);
            rowsChanged(first, m_table.rowCount() - 1);
        }));
    return true;
}

bool FrameTableModel::removeTableRows(const std::vector<std::size_t>& rows, const QString& what)
{
    std::vector<std::size_t> removed = tableRows(rows);
    if (removed.empty())
        return false;
    // Empty until the push runs redo, which fills it with the removed rows for undo to put back.
    auto content = std::make_shared<std::vector<FrameRowContent>>();
    const std::size_t first = removed.front();
    m_undo->push(new EditCommand(
        what,
        [this, removed, content, first] {
            *content = m_table.removeRows(removed);
            rowsChanged(first, m_table.rowCount() - 1);
        },
        [this, removed, content, first] {
            m_table.insertRows(removed, *content);
            rowsChanged(first, m_table.rowCount() - 1);
        }));
    return true;
}

bool FrameTableModel::moveTableRows(const std::vector<std::size_t>& rows, int step)
{
    std::vector<std::size_t> moved = tableRows(rows);
    if (moved.empty() || (step != -1 && step != 1))
        return false;
    // The rows move together or not at all: with rows 0 and 4 chosen, a move up is refused for
    // both.
    if ((step < 0 && moved.front() == 0) || (step > 0 && moved.back() + 1 >= m_table.rowCount()))
        return false;
    std::vector<std::size_t> back;
    // For a step of -1 the cast wraps, and the unsigned sum wraps back: row 5 gives 4. Row 0 was
    // refused above.
    for (std::size_t row : moved)
        back.push_back(row + static_cast<std::size_t>(step));
    // The range includes the neighbour that changes places with the block: moving rows 3 and 4 up
    // touches 2 to 4, moving them down 3 to 5.
    const std::size_t first = step < 0 ? moved.front() - 1 : moved.front();
    const std::size_t last = step < 0 ? moved.back() : moved.back() + 1;
    m_undo->push(new EditCommand(
        step < 0 ? QStringLiteral("Move rows up") : QStringLiteral("Move rows down"),
        [this, moved, step, first, last] {
            m_table.moveRows(moved, step);
            rowsChanged(first, last);
        },
        [this, back, step, first, last] {
            // Undo has to name the rows where they stand after the move: 3 and 4 moved up are now
            // 2 and 3, and go down by one.
            m_table.moveRows(back, -step);
            rowsChanged(first, last);
        }));
    return true;
}

bool FrameTableModel::appendFrames(const std::vector<std::vector<std::string>>& frames, const QString& what)
{
    // With 40 frame rows in a table of 100, 60 frames still fit and 61 are refused. Text standing
    // below the frame rows can still make pushInsert() refuse.
    const std::size_t at = m_table.frameRowCount();
    if (frames.empty() || at + frames.size() > m_table.rowCount())
        return false;
    std::vector<std::size_t> rows;
    std::vector<FrameRowContent> content;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        rows.push_back(at + i);
        // An imported frame enters without a row of the byte map.
        content.push_back({frames[i], NoMapRow});
    }
    return pushInsert(std::move(rows), std::move(content), what);
}

void FrameTableModel::setTable(FrameTable table)
{
    // The old steps hold row numbers and texts of the table being replaced; undoing one would
    // write them into the new table.
    m_undo->clear();
    beginResetModel();
    m_table = std::move(table);
    endResetModel();
}

void FrameTableModel::clearCells(const QModelIndexList& indexes)
{
    std::vector<CellChange> changes;
    // Cells already empty are left out, so clearing a blank selection adds no step.
    for (const QModelIndex& index : indexes) {
        if (!isCell(index))
            continue;
        const std::string& text = m_table.cell(toSize(index.row()), toSize(index.column()));
        if (!text.empty())
            changes.push_back({toSize(index.row()), toSize(index.column()), text, {}});
    }
    pushCells(std::move(changes), QStringLiteral("Clear"));
}

QString FrameTableModel::copyText(const QModelIndexList& indexes) const
{
    if (indexes.isEmpty())
        return {};
    int top = rowCount();
    int left = columnCount();
    int bottom = -1;
    int right = -1;
    for (const QModelIndex& index : indexes) {
        top = std::min(top, index.row());
        left = std::min(left, index.column());
        bottom = std::max(bottom, index.row());
        right = std::max(right, index.column());
    }
    // The copied block is the rectangle around the selection, and cells inside it that were not
    // selected stay empty. Selecting row 2, column 0 and row 4, column 1 gives three rows of two
    // columns, four of the six cells blank.
    FrameTable selected(m_table.side());
    for (const QModelIndex& index : indexes)
        selected.setCell(toSize(index.row()), toSize(index.column()),
                         m_table.cell(toSize(index.row()), toSize(index.column())));
    return fromUtf8(selected.copyText({toSize(top), toSize(left), toSize(bottom), toSize(right)}));
}

std::vector<RefusedCell> FrameTableModel::pasteText(const QModelIndex& at, const QString& text)
{
    if (!isCell(at))
        return {};
    // The paste runs on a copy; what it changed becomes one undoable step.
    FrameTable pasted = m_table;
    std::optional<CellRange> changed;
    auto refused = pasted.pasteText(toSize(at.row()), toSize(at.column()), text.toStdString(), &changed);
    if (changed) {
        std::vector<CellChange> changes;
        for (std::size_t row = changed->top; row <= changed->bottom; ++row) {
            for (std::size_t column = changed->left; column <= changed->right; ++column) {
                // Only cells that really differ are recorded, so pasting the same text again adds
                // no step.
                if (pasted.cell(row, column) != m_table.cell(row, column))
                    changes.push_back({row, column, m_table.cell(row, column), pasted.cell(row, column)});
            }
        }
        pushCells(std::move(changes), QStringLiteral("Paste"));
    }
    // Refused cells are returned whether or not a step was pushed. An empty list does not prove
    // that text went in, as it is also the answer when `at` is no cell.
    return refused;
}

} // namespace velmira::gui
