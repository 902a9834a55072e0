/*
 * Supplies the two settings that turn the shared byte-map dialog into its received and sent forms.
 * The classes add no behaviour of their own: each constructor hands one constant to ByteMapDialog,
 * which does the rest. The sides differ in texts, size, settings sections, project side and the
 * moment an entry is committed.
 */
#include "gui/documents/ByteMapDialogs.h"

namespace velmira::gui {

namespace {

// Entries commit on leaving the edit; OK runs the collision check the side asks for.
const ByteMapDialogConfig ReceivedMapConfig{
    .side = &ReceivedSide,
    .caption = QStringLiteral("Receive Frames Info"),
    .clientSize = QSize(654, 449),
    .byteCaption = QStringLiteral("Byte %1 of frame CAN go to byte"),
    .commit = EntryCommit::OnLeave,
    .placeName = QStringLiteral("ReceivedByteMap"),
    .imageMapPlaceName = QStringLiteral("ReceivedImageMap"),
    .discardQuestion = QStringLiteral("Discard your changes to the received byte map?"),
};

// Entries commit as they are typed.
const ByteMapDialogConfig SentMapConfig{
    .side = &SentSide,
    .caption = QStringLiteral("Send Frames Info"),
    .clientSize = QSize(653, 448),
    .byteCaption = QStringLiteral("Byte %1 of frame CAN is the byte"),
    .commit = EntryCommit::OnChange,
    .placeName = QStringLiteral("SentByteMap"),
    .imageMapPlaceName = QStringLiteral("SentImageMap"),
    .discardQuestion = QStringLiteral("Discard your changes to the sent byte map?"),
};

} // namespace

// The base class holds the configuration by value, so the dialog does not depend on the constant
// after construction.
ReceivedByteMapDialog::ReceivedByteMapDialog(Workspace& workspace, QWidget* parent)
    : ByteMapDialog(workspace, ReceivedMapConfig, parent)
{
}

SentByteMapDialog::SentByteMapDialog(Workspace& workspace, QWidget* parent)
    : ByteMapDialog(workspace, SentMapConfig, parent)
{
}

} // namespace velmira::gui
