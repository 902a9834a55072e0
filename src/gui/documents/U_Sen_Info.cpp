#include "gui/documents/U_Sen_Info.h"

namespace velmira::gui {

namespace {

// Any output byte may feed several CAN bytes, so OK saves without a check; entries commit as they are typed.
const ByteMapDialogConfig SendInfoDialog{
    .side = &SendByteMap,
    .image = &OutputImage,
    .caption = QStringLiteral("Send Frames Info"),
    .clientSize = QSize(653, 448),
    .byteCaption = QStringLiteral("Byte %1 of frame CAN is the byte"),
    .frameDocument = &Workspace::SendFramePath,
    .mapDocument = &Workspace::SendInfoPath,
    .commit = EntryCommit::OnChange,
    .checkCollisions = false,
};

} // namespace

TF_Sen_Info::TF_Sen_Info(Workspace& workspace, QWidget* parent) : ByteMapDialog(workspace, SendInfoDialog, parent) {}

} // namespace velmira::gui
