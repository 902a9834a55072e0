// Texts of messages shown to the user, on the command line and in message
// boxes alike.
//
// A message may carry text taken from the user's files: a value of a
// document, a file name. Such text can be huge or hold control characters
// that a terminal would obey (retitle, clear the screen). quotedValue() puts
// a value in quotes, cut to a readable length with its full length named;
// printableMessage() is applied to every message just before it is shown and
// writes control characters as visible escapes.
#pragma once

#include "core/base/Utf8.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace velmira {

// Values longer than this many characters are cut in messages.
inline constexpr std::size_t MaxQuotedCharacters = 80;

// "value" for a short value; for a longer one its first 80 characters, an
// ellipsis and the length: "7777…" (1048576 characters). Control characters
// are escaped as in printableMessage(), line breaks and tabs included.
std::string quotedValue(std::string_view value);

// The message with every control character (C0, DEL, C1) written as \x1B,
// \x7F or \u009B, and every byte that is not part of valid UTF-8 as \xFF.
// Line breaks and tabs stay, so a message may span lines.
std::string printableMessage(std::string_view message);

} // namespace velmira
