/*
 * Supplies the constant description from which the shared frame-table dialog builds the receive
 * side's window.
 */
#include "gui/documents/UCAN_Rec_Frames.h"

namespace velmira::gui {

namespace {

constexpr QRgb FrameColour = qRgb(224, 250, 254);
constexpr QRgb TimeColour = qRgb(202, 255, 202);
constexpr QRgb LabelColour = qRgb(255, 255, 168);

// Cob-ID, Type, Dimension, TimeOut, Mnemonic.
constexpr FrameColumnLook Columns[] = {
    {110, FrameColour}, {85, FrameColour}, {75, FrameColour}, {85, TimeColour}, {310, LabelColour},
};

// The dialog keeps a reference to this constant, so it needs static storage. The columns take 665
// pixels and the row numbers 64, together 729 of the 775.
constexpr FrameTableLook Look{
    &ReceiveFrameTable, "Receive Frames",           775, 293, Columns, &Workspace::ReceiveFramePath,
    &ReceiveByteMap,    &Workspace::ReceiveInfoPath};

} // namespace

TFCAN_Rec_Frames::TFCAN_Rec_Frames(Workspace& workspace, QWidget* parent) : FrameTableDialog(workspace, Look, parent)
{
    setObjectName(QStringLiteral("FCAN_Rec_Frames"));
}

} // namespace velmira::gui
