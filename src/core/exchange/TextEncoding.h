// Text of files made by other tools: UTF-16 with its byte-order mark, UTF-8,
// or Windows-1252 when it is neither. The documents hold UTF-8, so imported
// names are turned into it.
#pragma once

#include "core/base/Utf8.h"

#include <string>
#include <string_view>

namespace velmira {

// `text` (a file or folder name, which may hold any bytes) as UTF-8 that every
// export format can carry: each byte that is not part of valid UTF-8, and each
// control character, becomes U+FFFD.
std::string exportableText(std::string_view text);

// True when `text` starts with the byte-order mark of UTF-16 (either byte order).
bool isUtf16(std::string_view text);

// `text` as UTF-8 without a leading byte-order mark: UTF-16 with its mark
// decoded (an unpaired surrogate or a last odd byte becomes U+FFFD);
// unchanged when it is UTF-8 already; otherwise read as Windows-1252 (its
// five unassigned bytes become U+FFFD).
std::string toUtf8(std::string_view text);

} // namespace velmira
