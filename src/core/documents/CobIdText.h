// How a typed CAN identifier reads. An identifier without a hexadecimal
// prefix is decimal, as every stored project has it, so "181" is 0x0B5 and
// "1F0" is no number at all. These texts show the user that reading while a
// Cob-ID is typed, and add a hint to a refused identifier that was plainly
// meant as hexadecimal; the frame tables and `check` share them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmira {

// "= 0x0B5, 181 decimal" for a number; for text that is no number, "not a
// number" followed by the hint where there is one; empty for a blank text.
std::string cobIdReading(std::string_view text);

// "write 0x1F0 for a hexadecimal identifier" when the text, read without its
// blanks and sign, is hexadecimal digits with at least one letter and no
// prefix; otherwise nothing.
std::optional<std::string> cobIdHexHint(std::string_view text);

} // namespace velmira
