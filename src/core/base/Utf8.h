// Reading UTF-8: the one decoder that messages, documents and imported texts
// all use, so that they agree on what is valid. Valid means well-formed: no
// overlong form, no surrogate, nothing above U+10FFFF, no sequence cut off.
#pragma once

#include <cstddef>
#include <string_view>

namespace velmira {

// One character read from UTF-8; a length of 0 means the byte read does not
// start a valid sequence (a stray continuation byte, an overlong form, a
// surrogate, a sequence cut off) and the code point is then meaningless.
struct Utf8Character
{
    std::size_t length = 0;
    char32_t codePoint = 0;
};

// The character whose sequence starts at `at` (which must lie inside `text`).
Utf8Character decodeUtf8(std::string_view text, std::size_t at);

// The length of the valid sequence that starts at `at`, or 0.
inline std::size_t utf8SequenceLength(std::string_view text, std::size_t at)
{
    return decodeUtf8(text, at).length;
}

// True when the whole text is valid UTF-8.
bool isUtf8(std::string_view text);

} // namespace velmira
