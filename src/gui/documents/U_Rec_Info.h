// "Receive Frames Info": into which input image byte each data byte of each received frame goes.
#pragma once

#include "gui/documents/GuiByteMapDialog.h"

namespace velmira::gui {

class TF_Rec_Info : public ByteMapDialog
{
    Q_OBJECT

public:
    TF_Rec_Info(Workspace& workspace, QWidget* parent);
};

} // namespace velmira::gui
