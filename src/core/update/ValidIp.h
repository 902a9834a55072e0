// Reading a device address typed as four dotted parts.
//
// Valid_IP splits an address text into its four parts and tells whether each
// part is a whole number from 0 to 255. The parts are handed back as text,
// trimmed but otherwise as typed (leading zeros stay), and they are handed
// back even when the answer is false; callers use them only on true.
// Pure function: no state, no errors beyond the false answer.
#pragma once

#include <string>
#include <string_view>

namespace velmira {

bool Valid_IP(std::string_view IP, std::string& ip1, std::string& ip2, std::string& ip3, std::string& ip4);

// The same check when the parts are not needed.
bool Valid_IP(std::string_view IP);

} // namespace velmira
