// Describes a compiled image for people and scripts: every field of a
// parameter block (bank1.bin) or every record of a frame tables image
// (bank2.bin), as a plain listing or as one line of JSON. `velmira-cli dump`
// prints these; reading the file stays with the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velmira {

enum class ImageKind
{
    ParameterBlock,
    FrameRecords,
};

enum class DumpFormat
{
    Text,
    Json,
};

// Which image a file of `size` bytes holds. A name that contains "bank1" or
// "bank2" says which; otherwise the size must fit one of them. The error text
// names the file and says which size was expected.
std::expected<ImageKind, std::string> imageKindOf(std::string_view fileName, std::size_t size);

struct ImageDescription
{
    std::string listing;
    // Set when the image is not sound (a parameter block whose stored checksum
    // differs from its bytes' sum); the listing still shows every field.
    std::optional<std::string> problem;
};

// `bytes` must have the size imageKindOf() accepted for `kind`.
ImageDescription describeImage(std::string_view fileName, ImageKind kind, std::span<const std::uint8_t> bytes,
                               DumpFormat format);

} // namespace velmira
