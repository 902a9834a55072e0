// The byte-map editor both sides share: a frame list on the left, eight byte
// rows on the right, OK and Cancel below.
//
// A ByteMapDialogConfig says what differs between the sides: the side
// (ProjectSide: the documents, the image, and whether OK runs the collision
// check), the texts and when an entry is committed. Every rule (reading, the per-byte entry, the check, saving) is
// called from core; the dialog binds widgets to the state core returns and shows the messages core produces through the
// message-box seam.
//
// Every committed byte entry is one step on the dialog's undo stack (Ctrl+Z;
// Ctrl+Y or Ctrl+Shift+Z to redo); the keystrokes of one entry make one step.
// Undoing shows the frame it concerns. The history lasts one showing.
//
// A collision refused at OK shows the frame and puts the focus in the byte
// it names. Cancel, Escape and the close box ask before dropping entries not
// saved. The window's place and its image map's are kept in the settings file.
#pragma once

#include "core/base/Workspace.h"
#include "core/documents/ByteMap.h"
#include "gui/base/ImageMapLink.h"
#include "gui/base/ImageMapSource.h"

#include <QDialog>
#include <QSize>
#include <QString>
#include <array>
#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QUndoStack;

namespace velmira::gui {

class ElidedLabel;

enum class EntryCommit
{
    OnChange, // every change of an edit's text, typed or shown
    OnLeave,  // when the user leaves the edit, or acts elsewhere in the dialog
};

struct ByteMapDialogConfig
{
    const ProjectSide* side;
    QString caption;
    QSize clientSize;
    QString byteCaption; // with %1 for the byte number
    EntryCommit commit;
    QString placeName;         // the window's section in the settings file
    QString imageMapPlaceName; // the section of its image map window
    QString discardQuestion;   // asked when Cancel would drop entries not saved
};

class ByteMapDialog : public QDialog, private ImageMapSource
{
    Q_OBJECT

public:
    ByteMapDialog(Workspace& workspace, const ByteMapDialogConfig& config, QWidget* parent);

    // Rebuilds the whole state from the documents; runs at every showing.
    void prepareToShow();
    // Shows the selected frame in the byte rows.
    void frameSelected();
    // Commits the entry of byte n (1 to 8) to the frame it was typed for.
    // False when the entry was refused (its message has been shown).
    bool commitEntry(int n);
    bool commitEntryOnLeaving(int n) { return commitEntry(n); }
    // Commits every entry typed but not yet committed; false when one was refused.
    bool commitPendingEntries() override;
    // True when no image byte is filled twice; otherwise shows the collision and returns false.
    bool validateEntries();
    // OK: commit, check, save, close. Stays open on any refusal or failed save.
    void okClicked();

    const ByteMapState& state() const { return m_state; }
    QUndoStack* undoStack() const { return m_undo; }
    // Takes back the last entry; an entry typed but not yet committed is dropped first.
    void undo();
    void redo();
    // Stores `position` for byte n of frame k and shows that frame: what undo and redo run.
    void applyEntry(int k, int n, std::uint16_t position);

    // The "Image Map" window of this side, created on first use through the
    // installed opener (nullptr without one); showImageMap() opens it.
    LinkedImageMap* imageMapWindow();
    void showImageMap();

    // ImageMapSource, for the image map window.
    const ProjectSide& imageSide() const override { return *m_config.side; }
    const ByteMapState& imageState() const override { return m_state; }
    const std::vector<ByteSignals>& frameSignals() const override { return m_signals; }
    QString exportFolder() const override;
    QString projectFolder() const override;
    bool hasUnsavedEntries() const override;
    bool saveEntries() override;
    void selectFrameByte(std::size_t frame, int n) override;
    void replaceEntries(std::vector<ByteMapEntry> entries) override;

signals:
    // The entries changed: opened, typed, or replaced.
    void entriesChanged();

public slots:
    void reject() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct ByteRow
    {
        QFrame* panel = nullptr;
        QLineEdit* edit = nullptr;
        QLabel* marker = nullptr;
        ElidedLabel* signalNames = nullptr; // the signals the data byte carries, all of them in its tooltip
        bool pending = false;               // typed since it was last shown or committed
    };

    void buildWindow();
    void showNoFrames();
    void currentFrameChanged(int row);
    void showRefusal(int n, const QString& message);
    bool runUndoKey(QKeyEvent* event);
    // Commits, checks and saves the entries; false (the refusal shown) when they stay unsaved.
    bool checkAndSave();

    Workspace& m_workspace;
    ByteMapDialogConfig m_config;
    ByteMapPaths m_paths;
    ByteMapState m_state;
    std::vector<ByteSignals> m_signals; // from the project's signals file, per frame
    std::optional<QString> m_openError;
    int m_shownFrame = -1; // the frame the byte rows show and commit to
    bool m_showing = false;
    QUndoStack* m_undo = nullptr;
    int m_entrySerial = 0;   // changes whenever a new entry begins (another edit or frame)
    bool m_applying = false; // undo or redo is setting the edits

    // One refusal per user action: the same refused text is not reported
    // again until control returns to the event loop.
    struct Refusal
    {
        int n = 0;
        int frame = -1;
        QString text;
    };
    std::optional<Refusal> m_lastRefusal;

    QListWidget* m_list = nullptr;
    std::array<ByteRow, 8> m_rows{};
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_imageMap = nullptr;
    LinkedImageMap* m_imageMapWindow = nullptr;
};

} // namespace velmira::gui
