// SHA-256 of a text in memory, as the hexadecimal digest that tools such as
// sha256sum print: the report gives the images' digests so the images on a
// device can be matched to it. Nothing here fails.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmira {

// The 32 bytes of the digest of `bytes`.
std::array<std::uint8_t, 32> sha256(std::string_view bytes);

// The digest as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);

} // namespace velmira
