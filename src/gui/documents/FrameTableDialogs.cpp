/*
 * Defines the looks of the received and the sent frame table as constants and hands each to the
 * shared dialog, which does all the work. The dialog keeps a reference to its look, so a look has
 * to outlive it, as these namespace constants do. Column looks are matched to the side's columns
 * by position, so their order has to follow ProjectSide.
 */
#include "gui/documents/FrameTableDialogs.h"

namespace velmira::gui {

namespace {

constexpr QRgb FrameColour = qRgb(224, 250, 254);
constexpr QRgb TimeColour = qRgb(202, 255, 202);
constexpr QRgb LabelColour = qRgb(255, 255, 168);

// Cob-ID, Type, Dimension, TimeOut, Mnemonic.
constexpr FrameColumnLook ReceivedColumns[] = {
    {110, FrameColour}, {85, FrameColour}, {75, FrameColour}, {85, TimeColour}, {310, LabelColour},
};

// The five widths add up to 665 of the window's 775 pixels.
constexpr FrameTableLook ReceivedLook{&ReceivedSide,
                                      "Receive Frames",
                                      775,
                                      293,
                                      ReceivedColumns,
                                      "ReceivedFrames",
                                      "Discard your changes to the received frames?"};

// Cob-ID, Type, Dimension, Send Frame Type, Timer Send, Mnemonic.
constexpr FrameColumnLook SentColumns[] = {
    {110, FrameColour}, {85, FrameColour}, {71, FrameColour}, {106, TimeColour}, {85, TimeColour}, {210, LabelColour},
};

// Six columns here, 667 pixels together. The place name differs from the received one, so each
// window keeps its own place.
constexpr FrameTableLook SentLook{
    &SentSide, "Send Frame", 775, 295, SentColumns, "SentFrames", "Discard your changes to the sent frames?"};

} // namespace

ReceivedFramesDialog::ReceivedFramesDialog(Workspace& workspace, QWidget* parent)
    : FrameTableDialog(workspace, ReceivedLook, parent)
{
    setObjectName(QStringLiteral("FCAN_Rec_Frames"));
}

SentFramesDialog::SentFramesDialog(Workspace& workspace, QWidget* parent)
    : FrameTableDialog(workspace, SentLook, parent)
{
    setObjectName(QStringLiteral("FCAN_Send_Frame"));
}

} // namespace velmira::gui
