// Where each editor and image map window was last, kept in the settings file
// so that it opens there again. Each window has a section of its own,
// "[Window <name>]" with the keys Left, Top, Width and Height in pixels; the
// sections of the program's other settings are never touched.
//
// A stored place is only a wish: fitIntoArea() moves and shrinks it into the
// screen area the window opens on, so a window last seen on a screen that is
// gone comes back where it can be reached. Reading returns nothing for a
// window without a complete, positive place; storing reports the settings
// file's load or save error.
#pragma once

#include "core/base/Error.h"
#include "core/workspace/IniFile.h"

#include <optional>
#include <string>
#include <string_view>

namespace velmira {

struct WindowGeometry
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    bool operator==(const WindowGeometry&) const = default;
};

// "Window FCAN_Rec_Frames" for the window named "FCAN_Rec_Frames".
std::string windowSection(std::string_view window);

std::optional<WindowGeometry> readWindowGeometry(const IniFile& settings, std::string_view window);
void writeWindowGeometry(IniFile& settings, std::string_view window, const WindowGeometry& geometry);
// Loads the settings file at `settingsPath`, writes the window's section and saves it.
Status storeWindowGeometry(const std::string& settingsPath, std::string_view window, const WindowGeometry& geometry);

// The stored place moved (and, when larger, shrunk) to lie inside `area`.
WindowGeometry fitIntoArea(const WindowGeometry& stored, const WindowGeometry& area);

} // namespace velmira
