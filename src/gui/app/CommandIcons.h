// The icons of the main window's command buttons, drawn rather than read from
// image files: they look the same under every style and platform, stay sharp
// at any device pixel ratio, and cost no image decoding (nor the loading of
// Qt's image-format plugins) before the window's first paint.
#pragma once

#include <QIcon>

namespace velmira::gui {

enum class CommandIcon
{
    NewProject,
    OpenProject,
    Communication,
    Compare,
    ReceiveFrames,
    ReceivedMap,
    SendFrames,
    SentMap,
    UpdateDevice,
    Report,
    Simulate,
    About,
};

inline constexpr CommandIcon AllCommandIcons[] = {
    CommandIcon::NewProject,    CommandIcon::OpenProject, CommandIcon::Communication, CommandIcon::Compare,
    CommandIcon::ReceiveFrames, CommandIcon::ReceivedMap, CommandIcon::SendFrames,    CommandIcon::SentMap,
    CommandIcon::UpdateDevice,  CommandIcon::Report,      CommandIcon::Simulate,      CommandIcon::About,
};

// A 16 x 16 icon, drawn for a screen of `devicePixelRatio` device pixels per pixel.
QIcon commandIcon(CommandIcon icon, qreal devicePixelRatio);

} // namespace velmira::gui
