// "Send Frames Info": which output image byte each data byte of each sent frame carries.
#pragma once

#include "gui/documents/GuiByteMapDialog.h"

namespace velmira::gui {

class TF_Sen_Info : public ByteMapDialog
{
    Q_OBJECT

public:
    TF_Sen_Info(Workspace& workspace, QWidget* parent);
};

} // namespace velmira::gui
