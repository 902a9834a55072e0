/*
 * Shows a FrameTableModel as a spreadsheet-like grid and turns keys, menu picks and clipboard
 * actions into calls on that model. Row commands share one path: the open editor is committed, the
 * touched rows are collected, the model is called, and the resulting rows are selected. A delegate
 * supplies drop-down editors for columns with fixed entries, and a proxy style draws the grid
 * lines and caches the scroll bars. The view remembers which cell is being edited, so that a
 * command can commit or discard the text first. The model has to be set through setFrameModel(),
 * because the commands do nothing without the pointer stored there.
 */
#include "gui/documents/FrameTableView.h"

#include "core/base/MessageText.h"
#include "gui/base/Look.h"
#include "gui/base/Seams.h"
#include "gui/documents/FrameTableModel.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmapCache>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionHeader>
#include <QUndoStack>

namespace velmira::gui {

namespace {

// Used for the horizontal header, the default row size and the number header's size hint, so the
// title row and the cell rows stay equally high.
constexpr int RowHeight = 21;
constexpr int NumberColumnWidth = 64;
const QString NumberTitle = QStringLiteral("N\u00B0");

// Tahoma where installed, else the fallback family.
QFont gridFont(bool bold)
{
    QFont font = designFont(QStringLiteral("Tahoma"), 8);
    font.setBold(bold);
    return font;
}

enum class CommandKey
{
    // Leaves the key to the later checks in keyPressEvent() and finally to the table view.
    None,
    Insert,
    Delete,
    MoveUp,
    MoveDown,
    Undo,
    Redo,
};

// Keypad keys count as the main keys; Ctrl++ arrives as Plus, or as Equal with Shift on layouts that need it.
CommandKey commandKey(const QKeyEvent* event)
{
    // The Alt test below compares the whole modifier set, so a leftover keypad flag would stop
    // Alt+Up from matching when the key event carries one.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    // Only Alt by itself counts: Alt+Shift+Up fails this comparison, then fails the Ctrl test
    // below and ends as None.
    if (modifiers == Qt::AltModifier) {
        if (key == Qt::Key_Up)
            return CommandKey::MoveUp;
        if (key == Qt::Key_Down)
            return CommandKey::MoveDown;
        return CommandKey::None;
    }
    // Ctrl together with Alt is refused because some platforms report AltGr that way, and those
    // keys type characters on many layouts.
    if (!modifiers.testFlag(Qt::ControlModifier) || modifiers.testFlag(Qt::AltModifier) ||
        modifiers.testFlag(Qt::MetaModifier))
        return CommandKey::None;
    if (key == Qt::Key_Plus || (key == Qt::Key_Equal && shift) || (key == Qt::Key_Insert && !shift))
        return CommandKey::Insert;
    if ((key == Qt::Key_Minus || key == Qt::Key_Delete) && !shift)
        return CommandKey::Delete;
    if (key == Qt::Key_Z)
        return shift ? CommandKey::Redo : CommandKey::Undo;
    if (key == Qt::Key_Y && !shift)
        return CommandKey::Redo;
    return CommandKey::None;
}

// Null for an invalid index and for an index of another model class; the delegate then falls back
// to the standard editor.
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
    // A header created by hand is not clickable by default, unlike the one a table view creates
    // itself; without this, a click on a row number would not select the row.
    explicit NumberHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent) { setSectionsClickable(true); }

    QSize sizeHint() const override { return {NumberColumnWidth, RowHeight}; }
};

// The grid's own look on top of the application's style: silver grid lines,
// and scroll bars drawn once per look and kept as pictures. The style
// paints a scroll bar through fills that the raster engine hands to its
// worker threads and waits for, which made the two always-shown scroll bars
// cost more than the rest of the dialog's first paint at every opening;
// the same bar (size, range, position, state and palette) is now copied
// from the picture it left the first time.
class GridStyle : public QProxyStyle
{
public:
    // Over a fresh instance of the application's style, which the proxy owns.
    explicit GridStyle(QObject* owner) : QProxyStyle(QStyleFactory::create(QApplication::style()->name()))
    {
        // QWidget::setStyle() does not take ownership, so the parent is what deletes the style
        // together with the view.
        setParent(owner);
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        // The hint is an int that carries a QRgb value, hence the cast; the table view turns it
        // back into a colour.
        if (hint == SH_Table_GridLineColor)
            return static_cast<int>(QColor(Qt::lightGray).rgba()); // silver, #c0c0c0
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    // The bar is drawn once into a transparent picture at the origin, stored under a key of its
    // visible properties, and copied to its real place on this and later paints.
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        // An empty rectangle would give a null image that no painter can open, so it goes straight
        // to the base style, as does every control that is not a scroll bar.
        if (control != CC_ScrollBar || !bar || option->rect.isEmpty()) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        // The picture is made in device pixels to stay sharp on scaled screens: a bar of 17 by 200
        // at ratio 1.5 gives 25.5 by 300, rounded to 26 by 300.
        const qreal ratio = painter->device()->devicePixelRatioF();
        // Whatever changes the look of the bar has to be part of this key, or an outdated picture
        // would be shown. The bar's position is left out on purpose, since the picture is drawn at
        // the origin and only its size matters.
        const QString key = QStringLiteral("velmira-grid-bar-%1-%2x%3-%4-%5-%6-%7-%8-%9-%10-%11-%12-%13-%14")
                                .arg(bar->orientation)
                                .arg(bar->rect.width())
                                .arg(bar->rect.height())
                                .arg(bar->minimum)
                                .arg(bar->maximum)
                                .arg(bar->sliderPosition)
                                .arg(bar->pageStep)
                                .arg(static_cast<int>(bar->state))
                                .arg(static_cast<int>(bar->subControls))
                                .arg(static_cast<int>(bar->activeSubControls))
                                .arg(bar->palette.cacheKey())
                                .arg(static_cast<int>(bar->direction))
                                .arg(bar->upsideDown)
                                .arg(ratio);
        QPixmap picture;
        if (!QPixmapCache::find(key, &picture)) {
            QImage image((QSizeF(bar->rect.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            // The option is const and its rectangle may start anywhere in the widget, so a copy is
            // moved to the corner of the image; otherwise the bar could land outside the picture.
            QStyleOptionSlider atOrigin = *bar;
            atOrigin.rect.moveTo(0, 0);
            QPainter imagePainter(&image);
            QProxyStyle::drawComplexControl(control, &atOrigin, &imagePainter, widget);
            // Painting has to end before the image is moved into the pixmap, because a painter
            // must not stay active on a device that is given away.
            imagePainter.end();
            picture = QPixmap::fromImage(std::move(image));
            // The cache may decline or later drop the picture. This paint still uses the local
            // copy, and a later one simply draws the bar again.
            QPixmapCache::insert(key, picture);
        }
        painter->drawPixmap(bar->rect.topLeft(), picture);
    }
};

} // namespace

QWidget* FrameTableDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    const FrameTableModel* model = frameModel(index);
    // Free-text columns get the standard editor, a line edit for string values, which edit()
    // relies on to report the text while it is typed.
    if (!model || !model->column(index.column()).isDropDown())
        return QStyledItemDelegate::createEditor(parent, option, index);

    auto* combo = new QComboBox(parent);
    combo->setEditable(false);
    for (std::string_view entry : model->column(index.column()).entries)
        combo->addItem(QString::fromUtf8(entry.data(), static_cast<qsizetype>(entry.size())));
    // Picking an entry finishes the edit at once, as a drop-down cell should.
    connect(combo, &QComboBox::activated, this, [this, combo] {
        // createEditor() is const while the delegate's signals are not, so the cast is needed to
        // emit them.
        auto* self = const_cast<FrameTableDelegate*>(this);
        // Committing comes first, since closing the editor gives it up. NoHint keeps the current
        // cell in place, whereas SubmitModelCache would make closeEditor() step down a row.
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
        // Index -1 means that the stored text matched no entry and nothing was picked; writing
        // then would replace that text with an empty one.
        if (combo->currentIndex() >= 0)
            model->setData(index, combo->currentText(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

// The number header is installed before the verticalHeader() calls, because settings made earlier
// would go to the header it replaces. The scroll bars are given the style explicitly, as a style
// set on a widget does not pass to its children.
FrameTableView::FrameTableView(QWidget* parent) : QTableView(parent)
{
    setFont(gridFont(false));
    setItemDelegate(new FrameTableDelegate(this));
    auto* look = new GridStyle(this);
    setStyle(look);
    verticalScrollBar()->setStyle(look);
    horizontalScrollBar()->setStyle(look);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(true);
    setWordWrap(false);
    setVerticalHeader(new NumberHeader(this));

    horizontalHeader()->setFont(gridFont(true));
    horizontalHeader()->setHighlightSections(false);
    // Lowers the style's own minimum, so that a column can be made as narrow as its intended
    // width.
    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setFixedHeight(RowHeight);

    verticalHeader()->setFont(gridFont(true));
    verticalHeader()->setHighlightSections(false);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(RowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setFixedWidth(NumberColumnWidth);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);

    // The corner above the row numbers carries the number column's title.
    if (auto* corner = findChild<QAbstractButton*>())
        corner->installEventFilter(this);

    // The keys are handled in keyPressEvent, so the actions carry them only as text.
    m_insert = new QAction(QStringLiteral("Insert row above"), this);
    m_insert->setObjectName(QStringLiteral("insertRowAction"));
    m_insert->setToolTip(QStringLiteral("Insert a row above the selection (Ctrl++, Ctrl+Insert)"));
    m_delete = new QAction(QStringLiteral("Delete rows"), this);
    m_delete->setObjectName(QStringLiteral("deleteRowsAction"));
    m_delete->setToolTip(QStringLiteral("Delete the selected rows (Ctrl+-, Ctrl+Delete)"));
    m_moveUp = new QAction(style()->standardIcon(QStyle::SP_ArrowUp), QStringLiteral("Move up"), this);
    m_moveUp->setObjectName(QStringLiteral("moveUpAction"));
    m_moveUp->setToolTip(QStringLiteral("Move the selected rows up (Alt+Up)"));
    m_moveDown = new QAction(style()->standardIcon(QStyle::SP_ArrowDown), QStringLiteral("Move down"), this);
    m_moveDown->setObjectName(QStringLiteral("moveDownAction"));
    m_moveDown->setToolTip(QStringLiteral("Move the selected rows down (Alt+Down)"));
    // The connected slots are the same ones the keys reach through runCommandKey(), so both ways
    // follow the same rules.
    connect(m_insert, &QAction::triggered, this, &FrameTableView::insertRowAbove);
    connect(m_delete, &QAction::triggered, this, &FrameTableView::deleteSelectedRows);
    connect(m_moveUp, &QAction::triggered, this, [this] { moveSelectedRows(-1); });
    connect(m_moveDown, &QAction::triggered, this, [this] { moveSelectedRows(1); });

    verticalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(verticalHeader(), &QHeaderView::customContextMenuRequested, this, &FrameTableView::showRowMenu);
}

// Built at the first request and reused afterwards; the view owns it as parent.
QMenu* FrameTableView::rowMenu()
{
    if (!m_rowMenu) {
        m_rowMenu = new QMenu(this);
        m_rowMenu->setObjectName(QStringLiteral("rowMenu"));
        // The key column of the menu shows the keys; the actions themselves hold no shortcut.
        const std::pair<QAction*, const char*> entries[] = {
            {m_insert, "Ctrl++"}, {m_delete, "Ctrl+-"}, {m_moveUp, "Alt+Up"}, {m_moveDown, "Alt+Down"}};
        for (const auto& [action, keys] : entries) {
            // The text after the tab appears in the menu's shortcut column. Each item is a
            // separate action that triggers the real one, which keeps the key names out of the
            // real action's text.
            QAction* item =
                m_rowMenu->addAction(action->icon(), action->text() + QLatin1Char('\t') + QLatin1String(keys));
            item->setObjectName(action->objectName() + QStringLiteral("Item"));
            connect(item, &QAction::triggered, action, &QAction::trigger);
        }
    }
    return m_rowMenu;
}

void FrameTableView::showRowMenu(const QPoint& at)
{
    // Negative when the click falls below the last row, in which case no menu opens.
    const int row = verticalHeader()->logicalIndexAt(at);
    if (row < 0 || !model())
        return;
    // A right click outside the selected rows acts on the row clicked.
    const std::vector<std::size_t> rows = commandRows();
    // A click inside the selected rows keeps them all, so the menu can act on several rows at
    // once. The current column is passed on so that the current cell does not jump sideways.
    if (std::ranges::find(rows, static_cast<std::size_t>(row)) == rows.end())
        selectRows({static_cast<std::size_t>(row)}, currentIndex().isValid() ? currentIndex().column() : 0);
    rowMenu()->popup(verticalHeader()->mapToGlobal(at));
}

// A row counts as soon as one of its cells is selected; without a selection the current row is
// used. The result is ascending and free of duplicates, which lets callers take front() as the top
// row. Selected cells in rows 4, 4 and 2 give 2, 4.
std::vector<std::size_t> FrameTableView::commandRows() const
{
    std::vector<std::size_t> rows;
    if (selectionModel()) {
        for (const QModelIndex& index : selectionModel()->selectedIndexes())
            rows.push_back(static_cast<std::size_t>(index.row()));
    }
    if (rows.empty() && currentIndex().isValid())
        rows.push_back(static_cast<std::size_t>(currentIndex().row()));
    std::ranges::sort(rows);
    rows.erase(std::ranges::unique(rows).begin(), rows.end());
    return rows;
}

// Makes the first given row current and selects all the rows over their full width. The rows must
// exist in the model, and the model needs at least one column, because std::clamp requires its
// upper bound not to lie below 0.
void FrameTableView::selectRows(const std::vector<std::size_t>& rows, int column)
{
    if (rows.empty() || !model())
        return;
    const int last = model()->columnCount() - 1;
    // Done before selecting, since setting the current index changes the selection itself; the
    // other way round, the selected rows would be lost.
    setCurrentIndex(model()->index(static_cast<int>(rows.front()), std::clamp(column, 0, last)));
    QItemSelection selection;
    for (std::size_t row : rows)
        selection.select(model()->index(static_cast<int>(row), 0), model()->index(static_cast<int>(row), last));
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

// The command receives at least one row, sorted and unique, and returns the rows to select
// afterwards, or nothing to leave the selection as it is.
void FrameTableView::runRowCommand(
    const std::function<std::optional<std::vector<std::size_t>>(const std::vector<std::size_t>& rows)>& command)
{
    if (!m_model)
        return;
    // The typed text belongs to the row where it stands now, so it is stored before rows shift.
    // The rows are read only after that.
    commitOpenEditor();
    const std::vector<std::size_t> rows = commandRows();
    if (rows.empty())
        return;
    // Read before the command runs, because changing the rows may move the current cell.
    const int column = currentIndex().column();
    if (const auto selected = command(rows))
        selectRows(*selected, column);
}

// Inserts one blank row however many are selected, above the topmost. The new row takes over that
// index: with rows 3 to 5 selected, it becomes row 3 and is selected, and the old rows stand at 4
// to 6.
void FrameTableView::insertRowAbove()
{
    runRowCommand([this](const std::vector<std::size_t>& rows) -> std::optional<std::vector<std::size_t>> {
        if (m_model->insertRowAbove(static_cast<int>(rows.front())))
            return std::vector<std::size_t>{rows.front()};
        // Row numbers start at 1, so the row count is also the number of the last row, the one
        // that blocks the insertion.
        messageBoxes().showMessage(
            this, QStringLiteral("The table is full: row %1 is in use. Delete a row first.").arg(m_model->rowCount()));
        return std::nullopt;
    });
}

void FrameTableView::deleteSelectedRows()
{
    runRowCommand([this](const std::vector<std::size_t>& rows) -> std::optional<std::vector<std::size_t>> {
        m_model->removeTableRows(rows);
        // The rows below have moved up, so the first deleted index now holds the next remaining
        // row: after deleting 3, 4 and 7 it shows the former row 5. Pressing the key again goes on
        // from there.
        return std::vector<std::size_t>{rows.front()};
    });
}

void FrameTableView::moveSelectedRows(int step)
{
    runRowCommand([this, step](const std::vector<std::size_t>& rows) -> std::optional<std::vector<std::size_t>> {
        if (!m_model->moveTableRows(rows, step))
            return std::nullopt;
        std::vector<std::size_t> moved;
        // A step of -1 becomes the largest size_t value, and the unsigned sum wraps to the row
        // above: 7 gives 6. Row 0 does not get here with -1, as the model refuses that move.
        for (std::size_t row : rows)
            moved.push_back(row + static_cast<std::size_t>(step));
        return moved;
    });
}

void FrameTableView::undo()
{
    if (!m_model)
        return;
    // A changed text in the open editor becomes a command of its own first, so undo takes back
    // that text and not the change before it.
    commitOpenEditor();
    m_model->undoStack()->undo();
}

void FrameTableView::redo()
{
    if (!m_model)
        return;
    // If this stores a changed text, the new command clears what could be redone, as QUndoStack
    // does on every push, and the redo below has no effect.
    commitOpenEditor();
    m_model->undoStack()->redo();
}

bool FrameTableView::runCommandKey(QKeyEvent* event)
{
    switch (commandKey(event)) {
    case CommandKey::None:
        return false;
    case CommandKey::Insert:
        insertRowAbove();
        break;
    case CommandKey::Delete:
        deleteSelectedRows();
        break;
    case CommandKey::MoveUp:
        moveSelectedRows(-1);
        break;
    case CommandKey::MoveDown:
        moveSelectedRows(1);
        break;
    case CommandKey::Undo:
        undo();
        break;
    case CommandKey::Redo:
        redo();
        break;
    }
    // Accepted even when the command was refused or had no row to act on, so the same key does not
    // go on to copying, clearing or the table view.
    event->accept();
    return true;
}

// Keeps the typed pointer and the view's own model the same; setModel() alone would leave the
// commands working on the previous model or on none.
void FrameTableView::setFrameModel(FrameTableModel* model)
{
    m_model = model;
    setModel(model);
}

// Paints the corner button as a header section with the number title. Returning true stops the
// button's own painting, which would otherwise cover it.
bool FrameTableView::eventFilter(QObject* watched, QEvent* event)
{
    auto* corner = qobject_cast<QAbstractButton*>(watched);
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
        // Taken after the font is set, so the style measures the title in the bold grid font.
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
    // An empty result leaves the clipboard untouched, so copying without a selection does not wipe
    // what the user had there.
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
    // With rows 2 to 5 selected as one range and the current cell in row 4, the paste starts in
    // row 2. Ranges without the current cell are ignored.
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        if (range.contains(currentIndex()))
            at = range.topLeft();
    }
    const auto refused = m_model->pasteText(at, QGuiApplication::clipboard()->text());
    if (refused.empty())
        return;

    // Only the first refusal is described in full; the others are merely counted.
    const RefusedCell& first = refused.front();
    QStringList entries;
    for (std::string_view entry : m_model->column(static_cast<int>(first.column)).entries)
        entries << QStringLiteral("\"%1\"").arg(QString::fromUtf8(entry.data(), static_cast<qsizetype>(entry.size())));
    // Table rows count from 0 and the number column from 1, so index 11 is reported as row 12. The
    // column is named by its header title.
    QString message = QStringLiteral("Not pasted: %1 in row %2, column %3; that column accepts only %4.")
                          .arg(QString::fromStdString(quotedValue(first.text)))
                          .arg(first.row + 1)
                          .arg(m_model->headerData(static_cast<int>(first.column), Qt::Horizontal).toString(),
                               entries.join(QStringLiteral(" or ")));
    // The count includes the cell already named: three refusals add "3 cells kept their text."
    if (refused.size() > 1)
        message += QStringLiteral(" %1 cells kept their text.").arg(refused.size());
    messageBoxes().showMessage(this, message);
}

// Empties the texts of the selected cells and leaves them selected. It hides the base class
// function of the same name, which drops the selection instead.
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
    // The first and last rows act as stops: a step down from the last row stays there and does not
    // wrap to the top.
    const int row = std::clamp(current.row() + rowStep, 0, model()->rowCount() - 1);
    setCurrentIndex(model()->index(row, current.column()));
}

// The grid's own keys apply only while no cell is being edited; during an edit the event goes
// straight to the table view. The order matters, because the Delete check ignores modifiers and
// would clear cells on Ctrl+Delete if the row commands did not come first.
void FrameTableView::keyPressEvent(QKeyEvent* event)
{
    if (state() != QAbstractItemView::EditingState) {
        // Before Copy and Delete: Ctrl+Insert and Ctrl+Delete are row commands here.
        if (runCommandKey(event))
            return;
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
            moveCurrent((event->modifiers() & Qt::ShiftModifier) ? -1 : 1);
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

// Qt calls this for each edit trigger, which makes it the one place to note the open cell. A true
// result alone is not enough: a click on a selected cell may only start the delay before editing,
// so the state is checked too.
bool FrameTableView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    const bool editing = QTableView::edit(index, trigger, event);
    if (editing && state() == QAbstractItemView::EditingState) {
        m_editing = index;
        // Drop-down cells have no line edit and therefore send no editorTextChanged().
        if (auto* line = qobject_cast<QLineEdit*>(indexWidget(index))) {
            // The connection outlasts this call, so the lambda holds a persistent index; a plain
            // one may not be kept across model changes.
            m_editorText = connect(line, &QLineEdit::textChanged, this,
                                   [this, cell = QPersistentModelIndex(index)](const QString& text) {
                                       emit editorTextChanged(cell, text);
                                   });
            // The editor was filled before the connection existed, so its starting text has to be
            // reported by hand.
            emit editorTextChanged(index, line->text());
        }
    }
    return editing;
}

// Does nothing without an open editor, so callers need not check. The commit precedes the close,
// because closeEditor() forgets the cell and gives up the editor. Neither hint used here moves the
// current cell.
void FrameTableView::endOpenEdit(bool commit)
{
    QWidget* editor = m_editing.isValid() ? indexWidget(m_editing) : nullptr;
    if (!editor || state() != QAbstractItemView::EditingState)
        return;
    if (commit)
        commitData(editor);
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

// Compares the editor with the stored text without writing anything. A drop-down with no entry
// picked counts as unchanged, matching setModelData(), which stores nothing in that case.
bool FrameTableView::openEditorChanged() const
{
    QWidget* editor = m_editing.isValid() ? indexWidget(m_editing) : nullptr;
    if (!editor || state() != QAbstractItemView::EditingState)
        return false;
    const QString stored = m_editing.data(Qt::EditRole).toString();
    if (const auto* line = qobject_cast<const QLineEdit*>(editor))
        return line->text() != stored;
    if (const auto* combo = qobject_cast<const QComboBox*>(editor))
        return combo->currentIndex() >= 0 && combo->currentText() != stored;
    return false;
}

// The cell is forgotten before editorClosed() goes out, so a slot that calls openEditorChanged()
// already gets false. The move to the next row waits until the base class has closed the editor.
void FrameTableView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    m_editing = QPersistentModelIndex();
    // Disconnected first: the editor's last text changes belong to no open edit.
    disconnect(m_editorText);
    emit editorClosed();
    QTableView::closeEditor(editor, hint);
    // Enter in a text editor commits and, as in a spreadsheet, goes on to the cell below.
    if (hint == QAbstractItemDelegate::SubmitModelCache)
        moveCurrent(1);
}

} // namespace velmira::gui
