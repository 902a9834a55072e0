// Reading a device address typed as four dotted parts.
//
// splitAddress splits an address text into its four parts and tells whether each
// part is a whole number from 0 to 255. The parts are handed back as text,
// trimmed but otherwise as typed (leading zeros stay), and they are handed
// back even when the answer is false; callers use them only on true.
// Pure function: no state, no errors beyond the false answer.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmira {

bool splitAddress(std::string_view address, std::string& part1, std::string& part2, std::string& part3,
                  std::string& part4);

// The same check when the parts are not needed.
bool splitAddress(std::string_view address);

// The address as the updater receives it: the four numbers splitAddress reads,
// in plain dotted decimal ("+1.2.3.4" and "0001.2.3.4" give 1.2.3.4,
// "-0.0.0.1" gives 0.0.0.1); nothing when splitAddress refuses the text.
std::optional<std::string> dottedAddress(std::string_view address);
// The four numbers of an address splitAddress accepts, each part read as a decimal
// number ("010" is ten); nothing when splitAddress refuses the text.
std::optional<std::array<std::uint8_t, 4>> validIpNumbers(std::string_view address);

} // namespace velmira
