// The byte-map editor both sides share: a frame list on the left, eight byte
// rows on the right, OK and Cancel below.
//
// A ByteMapDialogConfig says what differs between the sides: the documents,
// the texts, when an entry is committed and whether OK runs the collision
// check. Every rule (reading, the per-byte entry, the check, saving) is called
// from core; the dialog binds widgets to the state core returns and shows the
// messages core produces through the message-box seam.
#pragma once

#include "core/base/Comon.h"
#include "core/documents/ByteMap.h"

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

namespace velmira::gui {

enum class EntryCommit
{
    OnChange, // every change of an edit's text, typed or shown
    OnLeave,  // when the user leaves the edit, or acts elsewhere in the dialog
};

struct ByteMapDialogConfig
{
    const ByteMapSide* side;
    QString caption;
    QSize clientSize;
    QString byteCaption; // with %1 for the byte number
    std::string Workspace::*frameDocument;
    std::string Workspace::*mapDocument;
    EntryCommit commit;
    bool checkCollisions;
};

class ByteMapDialog : public QDialog
{
    Q_OBJECT

public:
    ByteMapDialog(Workspace& workspace, const ByteMapDialogConfig& config, QWidget* parent);

    // Rebuilds the whole state from the documents; runs at every showing.
    void FormShow();
    // Shows the selected frame in the byte rows.
    void ListBox1Click();
    // Commits the entry of byte n (1 to 8) to the frame it was typed for.
    // False when the entry was refused (its message has been shown).
    bool EditChange(int n);
    bool EditExit(int n) { return EditChange(n); }
    // Commits every entry typed but not yet committed; false when one was refused.
    bool commitPendingEntries();
    // True when no image byte is filled twice; otherwise shows the collision and returns false.
    bool Controlla_dati();
    // OK: commit, check, save, close. Stays open on any refusal or failed save.
    void bitbtn1Click();

    const ByteMapState& state() const { return m_state; }

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ByteRow
    {
        QFrame* panel = nullptr;
        QLineEdit* edit = nullptr;
        QLabel* marker = nullptr;
        bool pending = false; // typed since it was last shown or committed
    };

    void buildWindow();
    void showNoFrames();
    void currentFrameChanged(int row);
    void showRefusal(int n, const QString& message);

    Workspace& m_workspace;
    ByteMapDialogConfig m_config;
    ByteMapPaths m_paths;
    ByteMapState m_state;
    std::optional<QString> m_openError;
    int m_shownFrame = -1; // the frame the byte rows show and commit to
    bool m_showing = false;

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
};

} // namespace velmira::gui
