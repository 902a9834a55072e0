// The two frame tables, each a configuration of the shared frame-table dialog:
// "Receive Frames", the frames the converter receives from the CAN bus
// (Receive_Frame.xml), and "Send Frame", the frames it sends on the bus
// (Send_Frame.xml).
#pragma once

#include "gui/documents/FrameTableDialog.h"

namespace velmira::gui {

class ReceivedFramesDialog : public FrameTableDialog
{
    Q_OBJECT
public:
    ReceivedFramesDialog(Workspace& workspace, QWidget* parent);
};

class SentFramesDialog : public FrameTableDialog
{
    Q_OBJECT
public:
    SentFramesDialog(Workspace& workspace, QWidget* parent);
};

} // namespace velmira::gui
