// Texts as JSON strings, for the commands that write JSON for scripts.
#pragma once

#include <string>
#include <string_view>

namespace velmira {

// A JSON string of any bytes: control characters (C0, DEL, C1) as \u escapes,
// and every byte that is not part of valid UTF-8 (a file name may hold any)
// as the replacement character, so the output always parses.
std::string jsonString(std::string_view text);

} // namespace velmira
