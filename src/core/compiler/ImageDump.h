// Describes a compiled image for people and scripts: every field of a
// parameter block (bank1.bin) or every record of a frame tables image
// (bank2.bin), as a plain listing or as one line of JSON. `velmira-cli dump`
// prints these; reading the file stays with the caller. The texts of single
// values are shared with `diff`, so both show a value alike.
#pragma once

#include "core/compiler/ImageLayout.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace velmira {

// A frame record's identifier without the extended-frame bit: "0x181", "0x18FF0001".
std::string recordIdText(std::uint32_t cobId);
// "11-bit" or "29-bit", from the extended-frame bit.
std::string recordFormatText(std::uint32_t cobId);

// A parameter block field's value: a number, a dotted address, or for a
// reserved area "zero" or how many of its bytes are not zero.
template <typename T> std::string paramFieldText(const T& value, ParamFieldKind kind)
{
    if constexpr (std::is_integral_v<T>) {
        return std::to_string(value);
    } else {
        if (kind == ParamFieldKind::Address) {
            std::string dotted;
            for (std::uint8_t byte : value)
                dotted += (dotted.empty() ? "" : ".") + std::to_string(byte);
            return dotted;
        }
        const auto set = std::count_if(value.begin(), value.end(), [](std::uint8_t b) { return b != 0; });
        return set == 0 ? std::string("zero")
                        : std::to_string(set) + " of " + std::to_string(value.size()) + " bytes not zero";
    }
}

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

// `bytes` should have a size imageKindOf() accepts for `kind`; any other size
// gives an empty listing and imageKindOf()'s size problem.
ImageDescription describeImage(std::string_view fileName, ImageKind kind, std::span<const std::uint8_t> bytes,
                               DumpFormat format);

} // namespace velmira
