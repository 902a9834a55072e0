#include "gui/documents/FrameTableDialog.h"

#include "core/base/AtomicFile.h"
#include "core/documents/CobIdText.h"
#include "core/documents/CommunicationSettings.h"
#include "gui/base/Look.h"
#include "gui/base/QtText.h"
#include "gui/base/Seams.h"
#include "gui/base/WindowMemory.h"
#include "gui/documents/FrameImportDialog.h"
#include "gui/documents/FrameTableView.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace velmira::gui {

namespace {

constexpr int BarHeight = 41;
const QColor BarBackground{248, 247, 237};

} // namespace

FrameTableDialog::FrameTableDialog(Workspace& workspace, const FrameTableLook& look, QWidget* parent)
    : QDialog(parent), m_workspace(workspace), m_look(look),
      m_model(new FrameTableModel(*look.side, look.columns, this)), m_grid(new FrameTableView(this)),
      m_ok(new QPushButton(QStringLiteral("OK"))), m_cancel(new QPushButton(QStringLiteral("Cancel"))),
      m_import(new QPushButton(QStringLiteral("Import…"))), m_reading(new QLabel)
{
    setWindowTitle(QString::fromUtf8(look.caption));
    setSizeGripEnabled(true);
    setFont(designFont(QStringLiteral("MS Sans Serif"), 8));
    resize(look.width, look.height);

    m_grid->setObjectName(QStringLiteral("sga"));
    m_grid->setFrameModel(m_model);
    for (int column = 0; column < static_cast<int>(look.columns.size()); ++column)
        m_grid->horizontalHeader()->resizeSection(column, look.columns[static_cast<std::size_t>(column)].width);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("bottomBar"));
    bar->setFixedHeight(BarHeight);
    bar->setAutoFillBackground(true);
    QPalette barPalette = bar->palette();
    barPalette.setColor(QPalette::Window, BarBackground);
    bar->setPalette(barPalette);

    m_ok->setObjectName(QStringLiteral("bitbtn1"));
    m_ok->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    m_cancel->setObjectName(QStringLiteral("bitbtn2"));
    m_cancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    m_import->setObjectName(QStringLiteral("importButton"));
    // Enter belongs to the grid (move down), never to a default button.
    for (QPushButton* button : {m_ok, m_cancel, m_import}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    auto* buttons = new QHBoxLayout(bar);
    buttons->setContentsMargins(8, 0, 8, 0);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    // The reading takes the room between Cancel and Import; empty, the bar looks as it always did.
    m_reading->setObjectName(QStringLiteral("cobIdReading"));
    buttons->addWidget(m_reading, 1);
    // Import sits after the stretch, so OK and Cancel keep their places.
    buttons->addWidget(m_import);
    // The row commands sit at the far end of the bar, clear of OK and Cancel.
    const std::pair<QAction*, const char*> rowCommands[] = {{m_grid->insertAction(), "insertRowButton"},
                                                            {m_grid->deleteAction(), "deleteRowsButton"},
                                                            {m_grid->moveUpAction(), "moveUpButton"},
                                                            {m_grid->moveDownAction(), "moveDownButton"}};
    for (const auto& [action, name] : rowCommands) {
        auto* button = new QToolButton(bar);
        button->setObjectName(QString::fromLatin1(name));
        button->setDefaultAction(action);
        button->setToolButtonStyle(action->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
        // Framed and as tall as OK, so they read as the buttons they are, not as labels.
        button->setAutoRaise(false);
        button->setMinimumHeight(m_ok->sizeHint().height());
        button->setFocusPolicy(Qt::NoFocus);
        buttons->addWidget(button);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_grid, 1);
    layout->addWidget(bar);

    connect(m_ok, &QPushButton::clicked, this, &FrameTableDialog::okClicked);
    connect(m_cancel, &QPushButton::clicked, this, &FrameTableDialog::reject);
    connect(m_import, &QPushButton::clicked, this, &FrameTableDialog::importFrames);
    connect(m_grid, &FrameTableView::editorTextChanged, this, &FrameTableDialog::showReading);
    connect(m_grid, &FrameTableView::editorClosed, m_reading, &QLabel::clear);

    rememberWindowPlace(this, workspace, QString::fromLatin1(look.placeName));
}

void FrameTableDialog::showReading(const QModelIndex& index, const QString& text)
{
    if (static_cast<std::size_t>(index.column()) == CobIdColumn)
        m_reading->setText(fromUtf8(cobIdReading(text.toStdString())));
    else
        m_reading->clear();
}

std::string FrameTableDialog::documentPath() const
{
    return m_workspace.*(m_look.side->framePath);
}

std::string FrameTableDialog::mapPath() const
{
    return m_workspace.*(m_look.side->mapPath);
}

void FrameTableDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window restored from the task bar is not a new showing.
    if (!event->spontaneous())
        prepareToShow();
}

void FrameTableDialog::prepareToShow()
{
    m_loadError.reset();
    m_map = {};
    m_importedSignals = {};
    // A pair save that a crash interrupted is finished first, so frames and map are from one save.
    const Status finished = completeInterruptedSaves(m_workspace.groupSaveFirstPaths());
    auto loaded = finished ? loadFrameTable(documentPath(), *m_look.side)
                           : Result<LoadedFrameTable>(std::unexpected(finished.error()));
    if (!loaded) {
        m_model->setTable(FrameTable(*m_look.side));
        m_loadError = loaded.error().message();
        messageBoxes().showError(this, fromUtf8(*m_loadError));
    } else {
        // The frames are shown even when their byte map cannot be read, but OK will not save without it.
        auto map = loadLinkedByteMap(mapPath(), *loaded);
        if (map)
            m_map = std::move(*map);
        else
            m_loadError = map.error().message();
        m_model->setTable(std::move(loaded->table));
        if (m_loadError)
            messageBoxes().showError(this, fromUtf8(*m_loadError));
    }
    m_grid->setCurrentIndex(m_model->index(0, 0));
    m_grid->scrollToTop();
}

bool FrameTableDialog::validateEntries()
{
    if (auto checked = checkFrameTable(m_model->table()); !checked) {
        messageBoxes().showError(this, fromUtf8(checked.error().messageWithHint()));
        pointAt(checked.error());
        return false;
    }
    return true;
}

void FrameTableDialog::pointAt(const Error& error)
{
    if (error.row == 0 || error.row > static_cast<std::size_t>(m_model->rowCount()))
        return;
    const auto& columns = m_look.side->columns;
    const auto column = std::ranges::find(columns, error.attribute, &FrameColumn::attribute);
    if (column == columns.end())
        return;
    const QModelIndex cell =
        m_model->index(static_cast<int>(error.row - 1), static_cast<int>(column - columns.begin()));
    m_grid->setCurrentIndex(cell);
    m_grid->scrollTo(cell);
    m_grid->setFocus();
    m_grid->edit(cell);
}

void FrameTableDialog::okClicked()
{
    // A mouse click moves the focus and so ends the edit on its own; a key, a
    // shortcut or a programmatic click leaves the editor open with the text.
    m_grid->commitOpenEditor();
    if (m_loadError) {
        messageBoxes().showError(this, fromUtf8(*m_loadError));
        return;
    }
    if (!closeGapOrStay())
        return;
    if (!validateEntries())
        return;
    if (auto saved = saveEntries(); !saved) {
        messageBoxes().showError(this, fromUtf8(saved.error().message()));
        return;
    }
    accept();
}

Status FrameTableDialog::saveEntries()
{
    if (m_importedSignals.messages.empty())
        return saveFramesWithMap(m_model->table(), documentPath(), m_map, mapPath());
    auto lock = FolderLock::acquire(m_workspace.projectDir);
    if (!lock)
        return fail("Cannot save " + documentPath() + ": " + lock.error().message());
    auto saved = saveImport(m_workspace.projectDir, m_model->table(), documentPath(), m_map, mapPath(),
                            m_importedSignals, true, *lock);
    if (!saved)
        return std::unexpected(saved.error());
    return {};
}

bool FrameTableDialog::closeGapOrStay()
{
    const auto gap = findRowGap(m_model->table());
    if (!gap)
        return true;
    if (!messageBoxes().askQuestion(this, fromUtf8(rowGapQuestion(*gap))))
        return false;
    // One undoable step, so a refused check afterwards leaves the user free to take it back.
    m_model->removeTableRows(rowGapRows(m_model->table(), *gap), QStringLiteral("Close the gap"));
    return true;
}

void FrameTableDialog::importFrames()
{
    const QString path = openFileChooser().chooseOpenFile(
        this, QStringLiteral("Import frames"), fromUtf8(m_workspace.projectDir),
        QStringLiteral("Frames (*.dbc *.log *.csv *.txt);;DBC file (*.dbc);;candump log (*.log *.txt);;"
                       "CSV of a frame table (*.csv);;All files (*)"));
    if (!path.isEmpty())
        importFile(path);
}

void FrameTableDialog::importFile(const QString& path)
{
    delete m_importDialog;
    // Text typed in an open cell counts when the duplicates are looked for.
    m_grid->commitOpenEditor();
    // The bus load of a log is told at the project's bit rate, when it can be read.
    std::uint32_t bitRate = 0;
    if (auto read = readCompiledCanBitRate(m_workspace.communicationPath))
        bitRate = *read;
    // The list reads the file again when the node or the source address changes.
    auto read = [this, path = path.toStdString(), bitRate](ImportOptions options) {
        options.bitRate = bitRate;
        auto source = readImportFile(path, *m_look.side, options);
        if (source)
            markDuplicates(source->frames, m_model->table());
        return source;
    };
    auto source = read({});
    if (!source) {
        messageBoxes().showError(this, fromUtf8(source.error().message()));
        return;
    }
    const QString fileName = QFileInfo(path).fileName();
    m_importDialog = new FrameImportDialog(
        fileName, std::move(*source), *m_look.side, read,
        [this, name = fileName.toStdString()](const std::vector<ImportCandidate>& frames, const ImportSource& from) {
            if (from.kind == ImportKind::Dbc && !from.signalMessages.empty()) {
                if (Status readable = checkSignalFileReadable(m_workspace.projectDir); !readable) {
                    messageBoxes().showError(m_importDialog, fromUtf8(readable.error().message()));
                    return false;
                }
            }
            if (!enterImported(frames, name))
                return false;
            collectImportedSignals(m_importedSignals, from);
            return true;
        },
        this);
    m_importDialog->setAttribute(Qt::WA_DeleteOnClose);
    m_importDialog->open();
}

bool FrameTableDialog::enterImported(const std::vector<ImportCandidate>& frames, const std::string& fileName)
{
    if (frames.empty())
        return true;
    if (Status checked = checkNewFrames(m_model->table(), frames, fileName); !checked) {
        messageBoxes().showError(m_importDialog, fromUtf8(checked.error().message()));
        return false;
    }
    std::vector<std::vector<std::string>> rows;
    rows.reserve(frames.size());
    for (const ImportCandidate& frame : frames)
        rows.push_back(frame.cells);
    const int first = static_cast<int>(m_model->table().frameRowCount());
    if (!m_model->appendFrames(rows, QStringLiteral("Import"))) {
        messageBoxes().showError(m_importDialog,
                                 QStringLiteral("The rows at the bottom of the table hold text that the new frames "
                                                "would push out of its %1 rows; nothing imported.")
                                     .arg(m_model->rowCount()));
        return false;
    }
    m_grid->setCurrentIndex(m_model->index(first, 0));
    m_grid->scrollTo(m_model->index(first, 0));
    return true;
}

void FrameTableDialog::done(int result)
{
    delete m_importDialog;
    m_model->undoStack()->clear();
    m_importedSignals = {};
    QDialog::done(result);
}

void FrameTableDialog::keyPressEvent(QKeyEvent* event)
{
    // Undo and the row commands also work while a button has the focus.
    if (m_grid->runCommandKey(event))
        return;
    QDialog::keyPressEvent(event);
}

bool FrameTableDialog::hasChanges() const
{
    return !m_model->undoStack()->isClean() || m_grid->openEditorChanged();
}

void FrameTableDialog::reject()
{
    if (hasChanges() && !messageBoxes().askQuestion(this, QString::fromUtf8(m_look.discardQuestion)))
        return;
    // Otherwise hiding the dialog takes the focus from the editor, which then writes its text to the grid.
    m_grid->discardOpenEditor();
    QDialog::reject();
}

} // namespace velmira::gui
