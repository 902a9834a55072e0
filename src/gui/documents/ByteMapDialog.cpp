/*
 * Lets the user edit, frame by frame, the position entered for each of eight bytes, with undo, and
 * saves the result. Each showing reloads m_state from the files; the edits are only a view of the
 * frame m_shownFrame. Typed text passes through commitEntry(), which changes m_state and then
 * pushes an undo step, while undo and redo write back through applyEntry(). Depending on the
 * configuration, text is committed at each change or held as pending until the edit is left, so
 * code that reads m_state for saving must commit pending text first.
 */
#include "gui/documents/ByteMapDialog.h"

#include "core/base/AtomicFile.h"
#include "gui/base/ElidedLabel.h"
#include "gui/base/Look.h"
#include "gui/base/QtText.h"
#include "gui/base/Seams.h"
#include "gui/base/WindowMemory.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QUndoStack>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace velmira::gui {

namespace {

// One committed entry: byte n of frame k from one position to another. The
// keystrokes of one entry (same frame, byte and serial) merge into one step.
class EntryCommand : public QUndoCommand
{
public:
    // The dialog is held as a plain pointer; that works because the undo stack owning the commands
    // is a child of the dialog.
    EntryCommand(ByteMapDialog* dialog, int k, int n, std::uint16_t before, std::uint16_t after, int serial)
        : QUndoCommand(QStringLiteral("Byte %1").arg(n)), m_dialog(dialog), m_k(k), m_n(n), m_before(before),
          m_after(after), m_serial(serial)
    {
    }

    // The stack offers a command for merging only when both ids are equal and not -1, which is
    // what makes the cast in mergeWith() valid.
    int id() const override { return 1; }
    bool mergeWith(const QUndoCommand* other) override
    {
        const auto* next = static_cast<const EntryCommand*>(other);
        if (next->m_k != m_k || next->m_n != m_n || next->m_serial != m_serial)
            return false;
        // Only the end moves; m_before stays that of the first keystroke. Typing 1 and then 12
        // over position 7 gives the steps 7 to 1 and 1 to 12, which merge into 7 to 12, so one
        // undo returns to 7.
        m_after = next->m_after;
        return true;
    }
    // QUndoStack::push() calls this at once, so whoever pushes a command must already have put the
    // new position into m_state.
    void redo() override
    {
        // The first run is the entry itself, already in the edit as the user typed it.
        if (m_done)
            m_dialog->applyEntry(m_k, m_n, m_after);
        m_done = true;
    }
    void undo() override { m_dialog->applyEntry(m_k, m_n, m_before); }

private:
    ByteMapDialog* m_dialog;
    int m_k;
    int m_n;
    std::uint16_t m_before;
    std::uint16_t m_after;
    int m_serial;
    bool m_done = false;
};

// The modifiers are compared as a whole, so Ctrl+Shift+Z does not count as undo and is left for
// isRedoKey().
bool isUndoKey(const QKeyEvent* event)
{
    return event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_Z;
}

bool isRedoKey(const QKeyEvent* event)
{
    return (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_Y) ||
           (event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) && event->key() == Qt::Key_Z);
}

} // namespace

ByteMapDialog::ByteMapDialog(Workspace& workspace, const ByteMapDialogConfig& config, QWidget* parent)
    : QDialog(parent), m_workspace(workspace), m_config(config), m_undo(new QUndoStack(this))
{
    buildWindow();
    rememberWindowPlace(this, workspace, m_config.placeName);
}

void ByteMapDialog::buildWindow()
{
    setWindowTitle(m_config.caption);
    applyWindowLook(this);
    // The fixed size also means that the remembered place restores only the position.
    setFixedSize(m_config.clientSize);

    auto* frames = new QVBoxLayout;
    auto* cobIdCaption = new QLabel(QStringLiteral("COB ID"), this);
    cobIdCaption->setObjectName(QStringLiteral("StaticText1"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("ListBox1"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // A row number in the list is used directly as the index into m_state.entries, so the list
    // must keep the order of the lines.
    m_list->setSortingEnabled(false);
    frames->addWidget(cobIdCaption);
    frames->addWidget(m_list);

    auto* bytes = new QVBoxLayout;
    auto* bytesCaption = new QLabel(QStringLiteral("Bytes"), this);
    bytesCaption->setObjectName(QStringLiteral("StaticText2"));
    bytes->addWidget(bytesCaption);
    for (int n = 1; n <= 8; ++n) {
        // Bytes are numbered from 1 to 8 throughout the dialog, array slots from 0 to 7.
        ByteRow& row = m_rows[static_cast<std::size_t>(n - 1)];
        row.panel = new QFrame(this);
        row.panel->setObjectName(QStringLiteral("Panel%1").arg(n));
        row.panel->setFrameShape(QFrame::StyledPanel);
        auto* line = new QHBoxLayout(row.panel);
        line->setContentsMargins(6, 3, 6, 3);
        line->addWidget(new QLabel(m_config.byteCaption.arg(n), row.panel));
        row.edit = new QLineEdit(QStringLiteral("none"), row.panel);
        row.edit->setObjectName(QStringLiteral("Edit%1").arg(n));
        row.edit->setFixedWidth(56);
        line->addWidget(row.edit);
        line->addWidget(new QLabel(QStringLiteral("of EtherNet/IP"), row.panel));
        row.marker = new QLabel(QStringLiteral("Not in use"), row.panel);
        // The names run from Label19 for byte 1 to Label26 for byte 8.
        row.marker->setObjectName(QStringLiteral("Label%1").arg(18 + n));
        line->addWidget(row.marker);
        // Takes the room left and never widens the row; a list cut short ends in "…", and the tooltip has it all.
        row.signalNames = new ElidedLabel(row.panel);
        row.signalNames->setObjectName(QStringLiteral("Signals%1").arg(n));
        line->addWidget(row.signalNames, 1);
        bytes->addWidget(row.panel);

        if (m_config.commit == EntryCommit::OnChange) {
            // textChanged also fires when the program sets a text, so in this mode merely showing
            // a frame runs commitEntry(). m_shownFrame and m_applying exist partly to keep that
            // harmless.
            connect(row.edit, &QLineEdit::textChanged, this, [this, n] { commitEntry(n); });
        } else {
            // textEdited fires for the user's typing only, so showing a frame never marks a row as
            // pending.
            connect(row.edit, &QLineEdit::textEdited, this,
                    [this, n] { m_rows[static_cast<std::size_t>(n - 1)].pending = true; });
        }
        // Focus changes and the undo keys, which the edit's own undo would otherwise take.
        row.edit->installEventFilter(this);
    }
    bytes->addStretch();

    auto* content = new QHBoxLayout;
    content->addLayout(frames, 1);
    content->addLayout(bytes, 3);

    m_ok = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("bitbtn1"));
    m_cancel = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("bitbtn2"));
    // The image map opens from the left end of the bottom bar; OK and Cancel keep their places on the right.
    m_imageMap = new QPushButton(QStringLiteral("Image Map"), this);
    m_imageMap->setObjectName(QStringLiteral("imageMapButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_imageMap);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto* window = new QVBoxLayout(this);
    window->addLayout(content, 1);
    window->addLayout(buttons);

    connect(m_list, &QListWidget::currentRowChanged, this, &ByteMapDialog::currentFrameChanged);
    connect(m_ok, &QPushButton::clicked, this, &ByteMapDialog::okClicked);
    connect(m_cancel, &QPushButton::clicked, this, &ByteMapDialog::reject);
    connect(m_imageMap, &QPushButton::clicked, this, &ByteMapDialog::showImageMap);
}

void ByteMapDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as un-minimising. Reloading then would
    // throw away the entries made so far.
    if (!event->spontaneous())
        prepareToShow();
}

void ByteMapDialog::prepareToShow()
{
    // The paths are taken from the workspace at each showing, and the side's member pointers
    // select which frame and map file are meant.
    m_paths = {m_workspace.communicationPath, m_workspace.*m_config.side->framePath,
               m_workspace.*m_config.side->mapPath};
    m_state = {};
    m_undo->clear();
    ++m_entrySerial;
    m_openError.reset();
    m_lastRefusal.reset();
    // With no frame shown, commitEntry() returns early, so texts set during the reload are not
    // taken for entries.
    m_shownFrame = -1;
    for (ByteRow& row : m_rows)
        row.pending = false;
    {
        // Clearing would otherwise report a row change while the state is only half reset.
        const QSignalBlocker blocker(m_list);
        m_list->clear();
    }

    // A pair save that a crash interrupted is finished first, so frames and map are from one save.
    const Status finished = completeInterruptedSaves(m_workspace.groupSaveFirstPaths());
    // A failed completion is turned into a failed open, so both errors take the same branch below
    // and no file is read after the first.
    auto opened =
        finished ? openByteMap(m_paths, *m_config.side) : Result<ByteMapState>(std::unexpected(finished.error()));
    if (!opened) {
        // Nothing of a document that could not be read is shown, and OK will not save over it.
        m_openError = fromUtf8(opened.error().message());
        showNoFrames();
        // Sent before the message box, which waits for the user, so an open image map does not
        // show the old entries meanwhile.
        emit entriesChanged();
        messageBoxes().showError(this, *m_openError);
        return;
    }
    m_state = std::move(*opened);
    m_signals = readFrameByteSignals(m_workspace.projectDir, *m_config.side, m_state.entries.size());
    if (m_state.entries.empty()) {
        showNoFrames();
        emit entriesChanged();
        return;
    }
    {
        const QSignalBlocker blocker(m_list);
        for (const std::string& line : m_state.lines)
            m_list->addItem(fromUtf8(line));
        // The row is chosen with signals blocked, and frameSelected() is then called by hand, so
        // the first frame is shown exactly once.
        m_list->setCurrentRow(0);
    }
    frameSelected();
    emit entriesChanged();
}

void ByteMapDialog::showNoFrames()
{
    for (ByteRow& row : m_rows) {
        row.edit->setText(QStringLiteral("none"));
        row.marker->setVisible(false);
        row.panel->setEnabled(false);
        row.signalNames->setFullText(QString());
        row.signalNames->setToolTip(QString());
        row.pending = false;
    }
}

// Fills the eight rows from m_state for the list's current row. Text not yet committed is
// overwritten, so callers that want to keep it commit it first; undo() relies on this to drop it.
void ByteMapDialog::frameSelected()
{
    const int k = m_list->currentRow();
    if (k < 0 || static_cast<std::size_t>(k) >= m_state.entries.size())
        return;
    // Must be set before any text: in the on-change mode setText() commits into m_shownFrame.
    // Going from frame 0 to frame 2 with the old index still in place would write the bytes of
    // frame 2 into frame 0.
    m_shownFrame = k;
    // Entries made after this point start a new undo step, even if the user comes back to the same
    // byte of the same frame.
    ++m_entrySerial;
    for (int n = 1; n <= 8; ++n) {
        ByteRow& row = m_rows[static_cast<std::size_t>(n - 1)];
        // Re-read the entry for every byte: on the sent side showing a text commits it.
        const ByteMapEntry& entry = m_state.entries[static_cast<std::size_t>(k)];
        if (entry.inUse(n)) {
            row.panel->setEnabled(true);
            row.marker->setVisible(false);
            row.edit->setText(fromUtf8(positionText(entry.positions[static_cast<std::size_t>(n - 1)])));
        } else {
            row.marker->setVisible(true);
            row.panel->setEnabled(false);
            row.edit->setText(QStringLiteral("none"));
        }
        static const std::vector<CarriedSignal> none;
        // There may be fewer signal lists than frames; the static empty list gives the reference
        // something to bind to for the rest.
        const std::vector<CarriedSignal>& carried =
            static_cast<std::size_t>(k) < m_signals.size()
                ? m_signals[static_cast<std::size_t>(k)][static_cast<std::size_t>(n - 1)]
                : none;
        row.signalNames->setFullText(fromUtf8(signalNamesText(carried)));
        row.signalNames->setToolTip(fromUtf8(signalBitsText(carried)));
        row.pending = false;
    }
}

void ByteMapDialog::currentFrameChanged(int row)
{
    // The entry typed before the list was touched belongs to the frame shown so far.
    if (m_config.commit == EntryCommit::OnLeave)
        commitPendingEntries();
    // The row is -1 when the list has no current item, and the edits are then left as they are.
    if (row >= 0)
        frameSelected();
}

// Moves the text of byte n into m_state and records it as an undo step. False means the text was
// refused and the row, if pending, stays so; having nothing to do counts as success. While
// m_applying is set it does nothing, otherwise the texts that undo and redo put into the edits
// would be recorded as new steps.
bool ByteMapDialog::commitEntry(int n)
{
    if (m_applying || n < 1 || n > 8 || m_shownFrame < 0 ||
        static_cast<std::size_t>(m_shownFrame) >= m_state.entries.size())
        return true;
    ByteRow& row = m_rows[static_cast<std::size_t>(n - 1)];
    const QString text = row.edit->text();
    auto entry = commitByteEntry(text.toStdString(), n, m_state.imageSize);
    if (!entry) {
        showRefusal(n, fromUtf8(entry.error().message()));
        return false;
    }
    std::uint16_t& position =
        m_state.entries[static_cast<std::size_t>(m_shownFrame)].positions[static_cast<std::size_t>(n - 1)];
    row.pending = false;
    // Retyping the stored value makes no step and sends no signal, so it does not count as a
    // change.
    if (*entry != position) {
        // `position` is a reference into m_state, so the old value has to be copied before the
        // next line overwrites it.
        const std::uint16_t before = position;
        position = *entry;
        m_undo->push(new EntryCommand(this, m_shownFrame, n, before, *entry, m_entrySerial));
        emit entriesChanged();
    }
    return true;
}

// Writes a position for undo and redo and brings its frame and byte into view. The bounds are
// checked because the indices come from a stored command.
void ByteMapDialog::applyEntry(int k, int n, std::uint16_t position)
{
    if (k < 0 || static_cast<std::size_t>(k) >= m_state.entries.size() || n < 1 || n > 8)
        return;
    m_state.entries[static_cast<std::size_t>(k)].positions[static_cast<std::size_t>(n - 1)] = position;
    // Set around the refresh only, since showing the texts can trigger commitEntry().
    m_applying = true;
    // Selecting another row shows the frame through currentFrameChanged(). Selecting the current
    // row again would send no signal, hence the direct call in the other branch.
    if (m_list->currentRow() != k)
        m_list->setCurrentRow(k); // shows the frame, the changed byte included
    else
        frameSelected();
    m_applying = false;
    m_rows[static_cast<std::size_t>(n - 1)].edit->setFocus();
    // After a step the same bad text is a new attempt and deserves its message again.
    m_lastRefusal.reset();
    emit entriesChanged();
}

void ByteMapDialog::undo()
{
    // A typed entry not yet committed is simply dropped: the edits show the stored values again.
    for (const ByteRow& row : m_rows) {
        if (row.pending) {
            frameSelected();
            return;
        }
    }
    m_undo->undo();
}

void ByteMapDialog::redo()
{
    // Typed text is committed before redoing, and a refusal cancels the redo. If the commit
    // changes a position, its new step discards the undone ones, so there is nothing left to redo.
    if (m_config.commit == EntryCommit::OnLeave && !commitPendingEntries())
        return;
    m_undo->redo();
}

// Shared by the event filter, for keys typed in an edit, and keyPressEvent(), for keys that reach
// the dialog. True means the key is used up.
bool ByteMapDialog::runUndoKey(QKeyEvent* event)
{
    if (isUndoKey(event))
        undo();
    else if (isRedoKey(event))
        redo();
    else
        return false;
    event->accept();
    return true;
}

void ByteMapDialog::keyPressEvent(QKeyEvent* event)
{
    if (!runUndoKey(event))
        QDialog::keyPressEvent(event);
}

// accept() and reject() both end here, so the history and the image map are dealt with however the
// dialog closes.
void ByteMapDialog::done(int result)
{
    m_undo->clear();
    if (m_imageMapWindow)
        m_imageMapWindow->hide();
    QDialog::done(result);
}

// Reports a refused entry once, although several paths may try the same text in a row, such as
// leaving the edit and then pressing OK. Byte, frame and text together identify an attempt.
void ByteMapDialog::showRefusal(int n, const QString& message)
{
    ByteRow& row = m_rows[static_cast<std::size_t>(n - 1)];
    const Refusal refusal{n, m_shownFrame, row.edit->text()};
    const bool alreadyShown = m_lastRefusal && m_lastRefusal->n == refusal.n && m_lastRefusal->frame == refusal.frame &&
                              m_lastRefusal->text == refusal.text;
    if (!alreadyShown) {
        // Remembered before the box opens, because its event loop can run a commit queued by the
        // focus change; that one then finds the refusal already shown.
        m_lastRefusal = refusal;
        messageBoxes().showError(this, message);
        // Forgotten at the next turn of the event loop, so a later attempt with the same text is
        // reported again.
        QTimer::singleShot(0, this, [this] { m_lastRefusal.reset(); });
    }
    row.edit->setFocus();
}

// Goes through the bytes in order and stops at the first failure: with bytes 2 and 5 pending and 2
// refused, 5 is not tried and stays pending.
bool ByteMapDialog::commitPendingEntries()
{
    for (int n = 1; n <= 8; ++n) {
        if (m_rows[static_cast<std::size_t>(n - 1)].pending && !commitEntryOnLeaving(n))
            return false;
    }
    return true;
}

bool ByteMapDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Handled before the edit sees the key; returning true keeps it from the edit.
    if (event->type() == QEvent::KeyPress && runUndoKey(static_cast<QKeyEvent*>(event)))
        return true;
    // Coming back to an edit starts a new undo step instead of extending the one typed before.
    if (event->type() == QEvent::FocusIn)
        ++m_entrySerial;
    if (event->type() == QEvent::FocusOut && m_config.commit == EntryCommit::OnLeave) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        QWidget* next = QApplication::focusWidget();
        // Switching windows or opening a popup is not leaving the edit. A click
        // on OK or Cancel commits in the button's handler; Tab onto them
        // commits here, as leaving for any other control does.
        const bool clickOnButton = reason == Qt::MouseFocusReason && (next == m_ok || next == m_cancel);
        const bool leaving = reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && !clickOnButton;
        for (int n = 1; leaving && n <= 8; ++n) {
            if (watched != m_rows[static_cast<std::size_t>(n - 1)].edit)
                continue;
            // Committed once the focus change is complete, so a refusal never runs inside it.
            QTimer::singleShot(0, this, [this, n] {
                // Checked again when the timer fires, since a change of frame or another handler
                // may have dealt with the entry by then.
                if (m_rows[static_cast<std::size_t>(n - 1)].pending)
                    commitEntryOnLeaving(n);
            });
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Looks for colliding bytes and, after the message is closed, moves the focus to the offending
// one, so the user can correct it at once.
bool ByteMapDialog::validateEntries()
{
    if (auto checked = findByteCollision(m_state.lines, m_state.entries); !checked) {
        messageBoxes().showError(this, fromUtf8(checked.error().message()));
        // The byte named first in the message is the one to change.
        const Error& error = checked.error();
        const auto byte = std::ranges::find(ByteAttributes, error.attribute);
        // Rows in the error count from 1, and 0 or less names no frame. Row 3 with the second of
        // ByteAttributes selects frame index 2, byte 2.
        if (error.row > 0 && byte != std::ranges::end(ByteAttributes))
            selectFrameByte(error.row - 1, static_cast<int>(byte - std::ranges::begin(ByteAttributes)) + 1);
        return false;
    }
    return true;
}

// The order matters: the collision check and the save both read m_state, so pending text has to be
// in it first. Each failure has been reported by the time false is returned, and the dialog stays
// open with its entries.
bool ByteMapDialog::checkAndSave()
{
    if (m_openError) {
        messageBoxes().showError(this, *m_openError);
        return false;
    }
    if (m_config.commit == EntryCommit::OnLeave && !commitPendingEntries())
        return false;
    if (m_config.side->refusesCollisions && !validateEntries())
        return false;
    if (auto saved = saveByteMapAsRead(m_paths, *m_config.side, m_state); !saved) {
        messageBoxes().showError(this, fromUtf8(saved.error().message()));
        return false;
    }
    return true;
}

void ByteMapDialog::okClicked()
{
    if (checkAndSave())
        accept();
}

bool ByteMapDialog::saveEntries()
{
    if (!checkAndSave())
        return false;
    // What is saved is the new starting point: undo still reaches back, Cancel no longer asks.
    m_undo->setClean();
    return true;
}

// Created at the first request and reused afterwards, so the signal is connected once per window.
// If none could be made, the result is null and the next call tries again.
LinkedImageMap* ByteMapDialog::imageMapWindow()
{
    if (!m_imageMapWindow) {
        m_imageMapWindow = openImageMap(*this, this);
        if (m_imageMapWindow) {
            rememberWindowPlace(m_imageMapWindow, m_workspace, m_config.imageMapPlaceName);
            connect(this, &ByteMapDialog::entriesChanged, m_imageMapWindow, &LinkedImageMap::refresh);
        }
    }
    return m_imageMapWindow;
}

void ByteMapDialog::showImageMap()
{
    // What is typed so far belongs in the picture.
    if (m_config.commit == EntryCommit::OnLeave)
        commitPendingEntries();
    LinkedImageMap* window = imageMapWindow();
    if (!window)
        return;
    window->show();
    window->raise();
    window->activateWindow();
}

QString ByteMapDialog::exportFolder() const
{
    return fromUtf8(m_workspace.projectDir);
}

QString ByteMapDialog::projectFolder() const
{
    return fromUtf8(m_workspace.projectDir);
}

// Undoing back to the clean point makes this false again, so Cancel then closes without asking.
bool ByteMapDialog::hasUnsavedEntries() const
{
    // Every committed entry is an undo step, and the history starts with each showing.
    return !m_undo->isClean() || std::ranges::any_of(m_rows, &ByteRow::pending);
}

void ByteMapDialog::selectFrameByte(std::size_t frame, int n)
{
    // The frame may come from an error or from outside the dialog, so it is checked against both
    // the entries and the list.
    if (frame >= m_state.entries.size() || frame >= static_cast<std::size_t>(m_list->count()) || n < 1 || n > 8)
        return;
    if (m_list->currentRow() != static_cast<int>(frame))
        m_list->setCurrentRow(static_cast<int>(frame));
    QLineEdit* edit = m_rows[static_cast<std::size_t>(n - 1)].edit;
    // The edit of a byte not in use is disabled; its frame is still selected, but the focus stays
    // where it was.
    if (edit->isEnabled()) {
        edit->setFocus();
        edit->selectAll();
    }
}

// Takes over a full set of entries for the same frames; a set of another size is ignored.
void ByteMapDialog::replaceEntries(std::vector<ByteMapEntry> entries)
{
    if (entries.size() != m_state.entries.size())
        return;
    // One undo step for the whole replacement; the entries are in place before the steps are pushed.
    std::vector<ByteMapEntry> before = std::exchange(m_state.entries, std::move(entries));
    ++m_entrySerial;
    m_undo->beginMacro(QStringLiteral("Auto map"));
    for (std::size_t k = 0; k < before.size(); ++k) {
        for (int n = 1; n <= 8; ++n) {
            const std::uint16_t old = before[k].positions[static_cast<std::size_t>(n - 1)];
            const std::uint16_t now = m_state.entries[k].positions[static_cast<std::size_t>(n - 1)];
            // Only changed bytes become steps. They share one serial but differ in frame or byte,
            // so none of them merge.
            if (old != now)
                m_undo->push(new EntryCommand(this, static_cast<int>(k), n, old, now, m_entrySerial));
        }
    }
    m_undo->endMacro();
    ++m_entrySerial;
    // Keeps the refreshed texts from being committed as further entries.
    m_applying = true;
    frameSelected();
    m_applying = false;
    emit entriesChanged();
}

// Cancel, Escape and the window's close button all lead here, so none of them loses changes
// without the question. Answering No leaves the dialog open.
void ByteMapDialog::reject()
{
    // What is typed is validated as on leaving the edit; a refused entry counts as a change to ask about.
    if (m_config.commit == EntryCommit::OnLeave)
        commitPendingEntries();
    if (hasUnsavedEntries() && !messageBoxes().askQuestion(this, m_config.discardQuestion))
        return;
    QDialog::reject();
}

} // namespace velmira::gui
