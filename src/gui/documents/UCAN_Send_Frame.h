// "Send Frame": the table of frames the converter sends on the CAN bus,
// stored in Send_Frame.xml. A configuration of the shared frame-table dialog.
#pragma once

#include "gui/documents/GuiFrameTableDialog.h"

namespace velmira::gui {

class TFCAN_Send_Frame : public FrameTableDialog
{
    Q_OBJECT
public:
    TFCAN_Send_Frame(Workspace& workspace, QWidget* parent);
};

} // namespace velmira::gui
