/*
 * Supplies the constant description from which the shared frame-table dialog builds the send
 * side's window.
 */
#include "gui/documents/UCAN_Send_Frame.h"

namespace velmira::gui {

namespace {

constexpr QRgb FrameColour = qRgb(224, 250, 254);
constexpr QRgb SendingColour = qRgb(202, 255, 202);
constexpr QRgb LabelColour = qRgb(255, 255, 168);

// Cob-ID, Type, Dimension, Send Frame Type, Timer Send, Mnemonic.
constexpr FrameColumnLook Columns[] = {
    {110, FrameColour},   {85, FrameColour},   {71, FrameColour},
    {106, SendingColour}, {85, SendingColour}, {210, LabelColour},
};

// The dialog keeps a reference to this constant, so it needs static storage. The six columns take
// 667 pixels and the row numbers 64, together 731 of the 775.
constexpr FrameTableLook Look{
    &SendFrameTable,         "Send Frame", 775, 295, Columns, &Workspace::SendFramePath, &SendByteMap,
    &Workspace::SendInfoPath};

} // namespace

TFCAN_Send_Frame::TFCAN_Send_Frame(Workspace& workspace, QWidget* parent) : FrameTableDialog(workspace, Look, parent)
{
    setObjectName(QStringLiteral("FCAN_Send_Frame"));
}

} // namespace velmira::gui
