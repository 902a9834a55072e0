/*
 * Presents a core FrameTable to Qt views as a flat grid of editable texts. Most calls pass isCell
 * first, and toSize then turns Qt's int positions into the table's unsigned ones. Single edits,
 * clearing and pasting write into the table and emit dataChanged so that views repaint, while
 * replacing the whole table is a model reset.
 */
#include "gui/documents/GuiFrameTableModel.h"

#include <algorithm>

namespace velmira::gui {

namespace {

// Cell texts are taken as UTF-8 here, matching the toStdString calls that bring edited and pasted
// text back.
QString toQString(const std::string& text)
{
    return QString::fromStdString(text);
}

std::size_t toSize(int value)
{
    return static_cast<std::size_t>(value);
}

} // namespace

// isValid rules out negative rows and columns, and the model comparison refuses indexes whose
// positions refer to another model.
bool FrameTableModel::isCell(const QModelIndex& index) const
{
    return index.isValid() && index.model() == this && index.row() < rowCount() && index.column() < columnCount();
}

FrameTableModel::FrameTableModel(const FrameTableSide& side, std::span<const FrameColumnLook> looks, QObject* parent)
    : QAbstractTableModel(parent), m_table(side), m_looks(looks)
{
}

int FrameTableModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent means Qt is asking for the children of a cell, and a flat table has none.
    return parent.isValid() ? 0 : static_cast<int>(m_table.rowCount());
}

int FrameTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_table.columnCount());
}

// Makes no range check: pass 0 to columnCount() - 1, since a negative value would wrap to a huge
// index in toSize.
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
        return toQString(m_table.cell(toSize(index.row()), toSize(index.column())));
    case Qt::BackgroundRole:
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
        return toQString(std::string(column(section).title));
    }
    if (toSize(section) >= m_table.rowCount())
        return {};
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
    // A refusal comes before any write, so the cell keeps its text.
    if (!column(index.column()).accepts(text))
        return false;
    // An unchanged text counts as success but emits nothing, which spares the views a repaint.
    if (text == m_table.cell(toSize(index.row()), toSize(index.column())))
        return true;
    m_table.setCell(toSize(index.row()), toSize(index.column()), std::move(text));
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

void FrameTableModel::setTable(FrameTable table)
{
    beginResetModel();
    m_table = std::move(table);
    endResetModel();
}

void FrameTableModel::clearCells(const QModelIndexList& indexes)
{
    for (const QModelIndex& index : indexes) {
        // Cells that are already empty are skipped, so they cause no signal.
        if (!isCell(index) || m_table.cell(toSize(index.row()), toSize(index.column())).empty())
            continue;
        m_table.setCell(toSize(index.row()), toSize(index.column()), {});
        emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    }
}

QString FrameTableModel::copyText(const QModelIndexList& indexes) const
{
    if (indexes.isEmpty())
        return {};
    // The bounds start inverted so that the first index sets all four. Cells (2,1) and (4,0) give
    // rows 2 to 4 and columns 0 to 1.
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
    // Only the selected cells are copied into a blank table, which leaves the others in the
    // rectangle empty.
    FrameTable selected(m_table.side());
    for (const QModelIndex& index : indexes)
        selected.setCell(toSize(index.row()), toSize(index.column()),
                         m_table.cell(toSize(index.row()), toSize(index.column())));
    return toQString(selected.copyText({toSize(top), toSize(left), toSize(bottom), toSize(right)}));
}

std::vector<RefusedCell> FrameTableModel::pasteText(const QModelIndex& at, const QString& text)
{
    if (!isCell(at))
        return {};
    std::optional<CellRange> changed;
    // changed stays unset when the paste reports no altered range, and then no signal goes out.
    auto refused = m_table.pasteText(toSize(at.row()), toSize(at.column()), text.toStdString(), &changed);
    if (changed)
        emit dataChanged(index(static_cast<int>(changed->top), static_cast<int>(changed->left)),
                         index(static_cast<int>(changed->bottom), static_cast<int>(changed->right)),
                         {Qt::DisplayRole, Qt::EditRole});
    return refused;
}

} // namespace velmira::gui
