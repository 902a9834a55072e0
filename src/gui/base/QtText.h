// Texts between the core, which holds UTF-8 in std::string, and Qt.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace velmira::gui {

inline QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace velmira::gui
