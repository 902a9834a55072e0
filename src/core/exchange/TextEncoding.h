// Text of files made by other tools: UTF-8, or Windows-1252 when it is not
// valid UTF-8. The documents hold UTF-8, so imported names are turned into it.
#pragma once

#include "core/base/Utf8.h"

#include <string>
#include <string_view>

namespace velmira {

// `text` as UTF-8 without a leading byte-order mark: unchanged when it is
// UTF-8 already, otherwise read as Windows-1252 (its five unassigned bytes
// become U+FFFD).
std::string toUtf8(std::string_view text);

} // namespace velmira
