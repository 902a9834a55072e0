// "Receive Frames": the table of frames the converter receives from the CAN
// bus, stored in Receive_Frame.xml. A configuration of the shared frame-table dialog.
#pragma once

#include "gui/documents/GuiFrameTableDialog.h"

namespace velmira::gui {

class TFCAN_Rec_Frames : public FrameTableDialog
{
    Q_OBJECT
public:
    TFCAN_Rec_Frames(Workspace& workspace, QWidget* parent);
};

} // namespace velmira::gui
