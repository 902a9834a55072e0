/*
 * Turns a QTableView into a spreadsheet-like grid over FrameTableModel. Keys pressed outside an
 * edit become copy, paste, clear or move actions, which work on the model through the current
 * selection. The delegate supplies the editors and writes their result through setData. The view
 * remembers which cell is being edited, so that its owner can commit or drop an open editor before
 * acting on the model.
 */
#include "gui/documents/GuiFrameTableView.h"

#include "gui/app/GuiDialogs.h"
#include "gui/documents/GuiFrameTableModel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionHeader>

namespace velmira::gui {

namespace {

constexpr int RowHeight = 21;
constexpr int NumberColumnWidth = 64;
const QString NumberTitle = QStringLiteral("N\u00B0");

// Tahoma where installed, else the nearest sans font.
QFont gridFont(bool bold)
{
    QFont font(QStringLiteral("Tahoma"), 8);
    font.setStyleHint(QFont::SansSerif);
    font.setBold(bold);
    return font;
}

// Yields null for an index without a model or with a model of another class; createEditor then
// falls back to the stock editor.
const FrameTableModel* frameModel(const QModelIndex& index)
{
    return qobject_cast<const FrameTableModel*>(index.model());
}

// The number column has a fixed width, so the table view clamps its size hint
// to that width anyway; the stock hint measures the texts of 200 row numbers
// after every reload and at every showing.
class NumberHeader : public QHeaderView
{
public:
    // A header created by hand is not clickable, unlike the one QTableView makes itself; without
    // this, clicking a row number would not select the row.
    explicit NumberHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent) { setSectionsClickable(true); }

    QSize sizeHint() const override { return {NumberColumnWidth, RowHeight}; }
};

} // namespace

QWidget* FrameTableDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    const FrameTableModel* model = frameModel(index);
    if (!model || !model->column(index.column()).isDropDown())
        return QStyledItemDelegate::createEditor(parent, option, index);

    auto* combo = new QComboBox(parent);
    combo->setEditable(false);
    for (std::string_view entry : model->column(index.column()).entries)
        combo->addItem(QString::fromUtf8(entry.data(), static_cast<qsizetype>(entry.size())));
    // Picking an entry finishes the edit at once, as a drop-down cell should.
    connect(combo, &QComboBox::activated, this, [this, combo] {
        // createEditor is const, so the captured this is const too, while emitting the delegate's
        // signals needs a non-const object.
        auto* self = const_cast<FrameTableDelegate*>(this);
        // The commit must come before the close, because closing the editor releases the combo box
        // whose text is being read.
        emit self->commitData(combo);
        emit self->closeEditor(combo, QAbstractItemDelegate::NoHint);
    });
    return combo;
}

void FrameTableDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // A text that is not an entry (a hand-edited file) selects nothing and is kept unless the user picks.
        combo->setCurrentIndex(combo->findText(index.data(Qt::EditRole).toString(), Qt::MatchExactly));
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void FrameTableDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // Index -1 means nothing was picked, so the cell keeps a text that is not among the
        // entries.
        if (combo->currentIndex() >= 0)
            model->setData(index, combo->currentText(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

FrameTableView::FrameTableView(QWidget* parent) : QTableView(parent)
{
    setFont(gridFont(false));
    setItemDelegate(new FrameTableDelegate(this));
    setStyleSheet(QStringLiteral("QTableView { gridline-color: silver; }"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // AnyKeyPressed lets typing open an editor directly, so keyPressEvent has to take its own keys
    // before the base class sees them.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(true);
    setWordWrap(false);
    // The header is replaced before the verticalHeader() calls below, which would otherwise
    // configure the one being discarded.
    setVerticalHeader(new NumberHeader(this));

    horizontalHeader()->setFont(gridFont(true));
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setFixedHeight(RowHeight);

    verticalHeader()->setFont(gridFont(true));
    verticalHeader()->setHighlightSections(false);
    // Lowered so that a larger minimum from the style cannot push the rows above RowHeight.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(RowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setFixedWidth(NumberColumnWidth);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);

    // The corner above the row numbers carries the number column's title.
    if (auto* corner = findChild<QAbstractButton*>())
        corner->installEventFilter(this);
}

void FrameTableView::setFrameModel(FrameTableModel* model)
{
    // The typed pointer is kept beside the base class's model. Calling setModel alone would leave
    // m_model null, and copy, paste and clear would do nothing.
    m_model = model;
    setModel(model);
}

bool FrameTableView::eventFilter(QObject* watched, QEvent* event)
{
    auto* corner = qobject_cast<QAbstractButton*>(watched);
    // Draws the corner button as a single header section with the title in it. Returning true
    // stops the button from painting itself over the result.
    if (corner && event->type() == QEvent::Paint) {
        QPainter painter(corner);
        QStyleOptionHeader option;
        option.initFrom(corner);
        option.rect = corner->rect();
        option.text = NumberTitle;
        option.textAlignment = Qt::AlignCenter;
        option.position = QStyleOptionHeader::OnlyOneSection;
        option.orientation = Qt::Horizontal;
        painter.setFont(gridFont(true));
        // Taken after the painter's font is set, so the text is measured in the bold font it is
        // drawn with.
        option.fontMetrics = painter.fontMetrics();
        style()->drawControl(QStyle::CE_Header, &option, &painter, corner);
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

void FrameTableView::copySelection()
{
    if (!m_model)
        return;
    const QString text = m_model->copyText(selectionModel()->selectedIndexes());
    // An empty text, as from an empty selection, leaves the clipboard as it was.
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void FrameTableView::pasteClipboard()
{
    if (!m_model)
        return;
    // The paste starts at the top left of the selected range around the current cell, else at the current cell.
    QModelIndex at = currentIndex();
    if (!at.isValid())
        return;
    // With several ranges selected, only the one holding the current cell counts. If the current
    // cell is (4,2) in a range from (2,1) to (4,2), the paste starts at (2,1).
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        if (range.contains(currentIndex()))
            at = range.topLeft();
    }
    const auto refused = m_model->pasteText(at, QGuiApplication::clipboard()->text());
    if (refused.empty())
        return;

    // Only the first refusal is spelled out, with its row counted from 1 as in the number column;
    // the others appear just in the total.
    const RefusedCell& first = refused.front();
    QStringList entries;
    for (std::string_view entry : m_model->column(static_cast<int>(first.column)).entries)
        entries << QStringLiteral("\"%1\"").arg(QString::fromUtf8(entry.data(), static_cast<qsizetype>(entry.size())));
    QString message = QStringLiteral("Not pasted: \"%1\" in row %2, column %3; that column accepts only %4.")
                          .arg(QString::fromStdString(first.text))
                          .arg(first.row + 1)
                          .arg(m_model->headerData(static_cast<int>(first.column), Qt::Horizontal).toString(),
                               entries.join(QStringLiteral(" or ")));
    // The count includes the refusal already described, so three refused cells read as "3 cells".
    if (refused.size() > 1)
        message += QStringLiteral(" %1 cells kept their text.").arg(refused.size());
    messageBoxes().showMessage(this, message);
}

// Hides the QAbstractItemView function of the same name, which deselects. Here the cell texts are
// emptied and the selection stays.
void FrameTableView::clearSelection()
{
    if (m_model)
        m_model->clearCells(selectionModel()->selectedIndexes());
}

void FrameTableView::moveCurrent(int rowStep)
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !model())
        return;
    // Clamping keeps the current cell in place at the first and last rows. A valid current index
    // implies at least one row, so the upper bound is not below 0.
    const int row = std::clamp(current.row() + rowStep, 0, model()->rowCount() - 1);
    setCurrentIndex(model()->index(row, current.column()));
}

void FrameTableView::keyPressEvent(QKeyEvent* event)
{
    // While an editor is open these keys belong to it; Delete must not clear the selected cells
    // during typing.
    if (state() != QAbstractItemView::EditingState) {
        if (event == QKeySequence::Copy) {
            copySelection();
            event->accept();
            return;
        }
        if (event == QKeySequence::Paste) {
            pasteClipboard();
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
            clearSelection();
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // Returning with the event accepted also keeps Enter from reaching the parent dialog,
            // where QDialog would press the default button.
            moveCurrent((event->modifiers() & Qt::ShiftModifier) ? -1 : 1);
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

bool FrameTableView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    const bool editing = QTableView::edit(index, trigger, event);
    // The base call can return true without an open editor, for instance when a click on a
    // selected cell only starts the delayed edit. The state check keeps such a cell out of
    // m_editing.
    if (editing && state() == QAbstractItemView::EditingState)
        m_editing = index;
    return editing;
}

void FrameTableView::endOpenEdit(bool commit)
{
    // The editor is looked up through the remembered cell; a persistent index becomes invalid if
    // that cell goes away, for example in a model reset.
    QWidget* editor = m_editing.isValid() ? indexWidget(m_editing) : nullptr;
    if (!editor || state() != QAbstractItemView::EditingState)
        return;
    if (commit)
        commitData(editor);
    // NoHint is used after a commit because SubmitModelCache would make closeEditor move the
    // current cell down, as if the user had pressed Enter.
    closeEditor(editor, commit ? QAbstractItemDelegate::NoHint : QAbstractItemDelegate::RevertModelCache);
}

void FrameTableView::commitOpenEditor()
{
    endOpenEdit(true);
}

void FrameTableView::discardOpenEditor()
{
    endOpenEdit(false);
}

void FrameTableView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Cleared before the base call, because the Tab hints make the base class open the next cell's
    // editor through edit(), which sets m_editing again.
    m_editing = QPersistentModelIndex();
    QTableView::closeEditor(editor, hint);
    // Enter in a text editor commits and, as in a spreadsheet, goes on to the cell below.
    if (hint == QAbstractItemDelegate::SubmitModelCache)
        moveCurrent(1);
}

} // namespace velmira::gui
