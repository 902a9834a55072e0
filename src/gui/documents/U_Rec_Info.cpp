#include "gui/documents/U_Rec_Info.h"

namespace velmira::gui {

namespace {

// Each input byte can be filled by one CAN byte only, so OK checks for collisions; entries commit on leaving the edit.
const ByteMapDialogConfig ReceiveInfoDialog{
    .side = &ReceiveByteMap,
    .image = &InputImage,
    .caption = QStringLiteral("Receive Frames Info"),
    .clientSize = QSize(654, 449),
    .byteCaption = QStringLiteral("Byte %1 of frame CAN go to byte"),
    .frameDocument = &Workspace::ReceiveFramePath,
    .mapDocument = &Workspace::ReceiveInfoPath,
    .commit = EntryCommit::OnLeave,
    .checkCollisions = true,
};

} // namespace

TF_Rec_Info::TF_Rec_Info(Workspace& workspace, QWidget* parent) : ByteMapDialog(workspace, ReceiveInfoDialog, parent) {}

} // namespace velmira::gui
