// The item model of a frame-table grid: 500 rows, one column per editable
// column of the side, over a core FrameTable that holds every cell text. The
// horizontal header gives the column titles, the vertical header the row
// numbers 1 to 500. Copy, paste and clearing go through the core table so the
// grid and the command line apply the same rules.
#pragma once

#include "core/documents/FrameTable.h"

#include <QAbstractTableModel>
#include <QColor>
#include <span>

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
    FrameTableModel(const FrameTableSide& side, std::span<const FrameColumnLook> looks, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A drop-down column refuses texts other than its entries.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    const FrameTable& table() const { return m_table; }
    const FrameColumn& column(int column) const;

    // Replaces every cell (a new showing or a loaded document).
    void setTable(FrameTable table);

    // Empties the given cells.
    void clearCells(const QModelIndexList& indexes);

    // The bounding rectangle of the indexes as tab-separated lines; cells
    // inside the rectangle that are not selected are copied as empty texts.
    QString copyText(const QModelIndexList& indexes) const;

    // Pastes tab-separated lines with their first cell at `at`; returns the
    // texts that drop-down cells refused (those cells keep their text).
    std::vector<RefusedCell> pasteText(const QModelIndex& at, const QString& text);

private:
    bool isCell(const QModelIndex& index) const;

    FrameTable m_table;
    std::span<const FrameColumnLook> m_looks;
};

} // namespace velmira::gui
