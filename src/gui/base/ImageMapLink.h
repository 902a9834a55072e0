// How a byte-map editor (gui/documents) opens its "Image Map" window
// (gui/imagemap) without either subsystem including the other.
//
// The window derives from LinkedImageMap, the part of it an editor uses: a
// dialog that rebuilds itself when the editor's entries change. gui/app, the
// one folder that includes every window, installs the opener that builds the
// real window (linkWindows() in gui/app/Windows.h); without one an editor has
// no image map and its "Image Map" button does nothing.
#pragma once

#include <QDialog>
#include <functional>

namespace velmira::gui {

class ImageMapSource;

class LinkedImageMap : public QDialog
{
    Q_OBJECT

public:
    using QDialog::QDialog;

    // Rebuilds the map from the editor's current entries.
    virtual void refresh() = 0;
};

// Builds the image map window of `source`, a child of `parent` that reads the editor through `source`.
using ImageMapOpener = std::function<LinkedImageMap*(ImageMapSource& source, QWidget* parent)>;

// Installs the opener; an empty one removes it.
void setImageMapOpener(ImageMapOpener opener);

// A new image map window for `source`, or nullptr when no opener is installed.
LinkedImageMap* openImageMap(ImageMapSource& source, QWidget* parent);

} // namespace velmira::gui
