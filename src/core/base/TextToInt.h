// The number rule: how every whole number is read from a document or an entry
// field, in the editors and in the image compiler alike.
//
// A text is a number when it holds, in this order: any number of leading
// blanks (' ' only), an optional '+' or '-', and either decimal digits whose
// value fits a signed 32-bit integer, or a hexadecimal prefix ("$", "0x",
// "0X", "x", "X") and at least one hexadecimal digit whose value fits 32 bits,
// taken as a 32-bit pattern ("0xFFFFFFFF" is -1). Nothing may follow.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace velmira {

// The number, or nothing when the text is not a number.
std::optional<std::int32_t> textToInt(std::string_view text);

// The number, or the fallback when the text is not a number.
std::int32_t textToInt(std::string_view text, std::int32_t fallback);

} // namespace velmira
