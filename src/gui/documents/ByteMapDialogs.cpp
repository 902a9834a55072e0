#include "gui/documents/ByteMapDialogs.h"

namespace velmira::gui {

namespace {

// Each input byte can be filled by one CAN byte only, so OK checks for collisions; entries commit on leaving the edit.
const ByteMapDialogConfig ReceivedMapConfig{
    .side = &ReceiveByteMap,
    .image = &InputImage,
    .caption = QStringLiteral("Receive Frames Info"),
    .clientSize = QSize(654, 449),
    .byteCaption = QStringLiteral("Byte %1 of frame CAN go to byte"),
    .frameDocument = &Workspace::receivedFramesPath,
    .mapDocument = &Workspace::receivedMapPath,
    .commit = EntryCommit::OnLeave,
    .checkCollisions = true,
};

// Any output byte may feed several CAN bytes, so OK saves without a check; entries commit as they are typed.
const ByteMapDialogConfig SentMapConfig{
    .side = &SendByteMap,
    .image = &OutputImage,
    .caption = QStringLiteral("Send Frames Info"),
    .clientSize = QSize(653, 448),
    .byteCaption = QStringLiteral("Byte %1 of frame CAN is the byte"),
    .frameDocument = &Workspace::sentFramesPath,
    .mapDocument = &Workspace::sentMapPath,
    .commit = EntryCommit::OnChange,
    .checkCollisions = false,
};

} // namespace

ReceivedByteMapDialog::ReceivedByteMapDialog(Workspace& workspace, QWidget* parent)
    : ByteMapDialog(workspace, ReceivedMapConfig, parent)
{
}

SentByteMapDialog::SentByteMapDialog(Workspace& workspace, QWidget* parent)
    : ByteMapDialog(workspace, SentMapConfig, parent)
{
}

} // namespace velmira::gui
