/*
 * Keeps a window's place as four decimal numbers in a settings section, reads them back and fits
 * them into a given area. Reader and writer build the section name with the same function, so each
 * finds what the other wrote. Storing loads the file before changing it, so a failed load returns
 * its error and nothing is saved. Fitting to an area is a separate step for the caller, since
 * reading checks only that the numbers are plausible.
 */
#include "core/workspace/WindowPlacement.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace velmira {

namespace {

constexpr std::string_view LeftKey = "Left";
constexpr std::string_view TopKey = "Top";
constexpr std::string_view WidthKey = "Width";
constexpr std::string_view HeightKey = "Height";

std::optional<int> decimal(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    int value = 0;
    const char* end = text->data() + text->size();
    const auto [at, error] = std::from_chars(text->data(), end, value);
    // from_chars stops at the first character that is no digit, so "12px" leaves `at` short of
    // `end` and is refused; empty text and values beyond int give an error.
    if (error != std::errc{} || at != end)
        return std::nullopt;
    return value;
}

// A window is placed by its whole span; the largest screens are far inside this.
constexpr int Limit = 1 << 20;

} // namespace

std::string windowSection(std::string_view window)
{
    return "Window " + std::string(window);
}

std::optional<WindowGeometry> readWindowGeometry(const IniFile& settings, std::string_view window)
{
    const std::string section = windowSection(window);
    const auto left = decimal(settings.value(section, LeftKey));
    const auto top = decimal(settings.value(section, TopKey));
    const auto width = decimal(settings.value(section, WidthKey));
    const auto height = decimal(settings.value(section, HeightKey));
    if (!left || !top || !width || !height)
        return std::nullopt;
    // Left and top may be negative, as on a screen left of or above the main one, but a size of 0
    // is refused.
    if (*width <= 0 || *height <= 0 || *width > Limit || *height > Limit || std::abs(*left) > Limit ||
        std::abs(*top) > Limit)
        return std::nullopt;
    return WindowGeometry{*left, *top, *width, *height};
}

void writeWindowGeometry(IniFile& settings, std::string_view window, const WindowGeometry& geometry)
{
    const std::string section = windowSection(window);
    // Numbers never hold a line break, so these cannot be refused.
    (void)settings.setValue(section, LeftKey, std::to_string(geometry.left));
    (void)settings.setValue(section, TopKey, std::to_string(geometry.top));
    (void)settings.setValue(section, WidthKey, std::to_string(geometry.width));
    (void)settings.setValue(section, HeightKey, std::to_string(geometry.height));
}

Status storeWindowGeometry(const std::string& settingsPath, std::string_view window, const WindowGeometry& geometry)
{
    auto settings = IniFile::load(settingsPath);
    if (!settings)
        return std::unexpected(settings.error());
    writeWindowGeometry(*settings, window, geometry);
    return settings->save(settingsPath);
}

WindowGeometry fitIntoArea(const WindowGeometry& stored, const WindowGeometry& area)
{
    WindowGeometry fitted = stored;
    // The size is settled first because the position limits below use it. The inner max keeps
    // clamp's upper bound at 1 or more even for an empty area.
    fitted.width = std::clamp(stored.width, 1, std::max(area.width, 1));
    fitted.height = std::clamp(stored.height, 1, std::max(area.height, 1));
    // With an area from 0 to 1920 and a window 400 wide, a stored left of 1800 becomes 1520 and
    // one of -50 becomes 0.
    fitted.left = std::clamp(stored.left, area.left, area.left + std::max(area.width - fitted.width, 0));
    fitted.top = std::clamp(stored.top, area.top, area.top + std::max(area.height - fitted.height, 0));
    return fitted;
}

} // namespace velmira
