// The two byte maps, each a configuration of the shared byte-map dialog:
// "Receive Frames Info", into which input image byte each data byte of each
// received frame goes, and "Send Frames Info", which output image byte each
// data byte of each sent frame carries.
#pragma once

#include "gui/documents/ByteMapDialog.h"

namespace velmira::gui {

class ReceivedByteMapDialog : public ByteMapDialog
{
    Q_OBJECT

public:
    ReceivedByteMapDialog(Workspace& workspace, QWidget* parent);
};

class SentByteMapDialog : public ByteMapDialog
{
    Q_OBJECT

public:
    SentByteMapDialog(Workspace& workspace, QWidget* parent);
};

} // namespace velmira::gui
