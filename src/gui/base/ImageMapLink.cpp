/*
 * Keeps one program-wide opener, which openImageMap() calls if set.
 */
#include "gui/base/ImageMapLink.h"

#include <utility>

namespace velmira::gui {

namespace {

ImageMapOpener& installedOpener()
{
    // Built on first use, so start-up order between source files does not matter.
    static ImageMapOpener opener;
    return opener;
}

} // namespace

void setImageMapOpener(ImageMapOpener opener)
{
    installedOpener() = std::move(opener);
}

LinkedImageMap* openImageMap(ImageMapSource& source, QWidget* parent)
{
    const ImageMapOpener& opener = installedOpener();
    return opener ? opener(source, parent) : nullptr;
}

} // namespace velmira::gui
