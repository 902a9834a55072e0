#include "core/update/ValidIp.h"

#include "core/base/Text.h"

#include <array>
#include <charconv>
#include <cstdint>

namespace velmira {

namespace {

// Decimal digits with an optional sign; anything else, or a value too large
// to hold, reads as 1000 so that the range check rejects it.
std::int64_t partValue(std::string_view part)
{
    constexpr std::int64_t NotANumber = 1000;
    bool negative = false;
    if (!part.empty() && (part.front() == '+' || part.front() == '-')) {
        negative = part.front() == '-';
        part.remove_prefix(1);
    }
    // from_chars would take a second sign itself.
    if (part.empty() || part.front() < '0' || part.front() > '9')
        return NotANumber;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (error != std::errc{} || end != part.data() + part.size())
        return NotANumber;
    return negative ? -value : value;
}

// Takes the trimmed text before the first dot into `part` and leaves the
// trimmed rest in `rest`; false when there is no dot.
bool splitAtDot(std::string_view& rest, std::string& part)
{
    const auto dot = rest.find('.');
    if (dot == std::string_view::npos)
        return false;
    part = trimBlanksAndControls(rest.substr(0, dot));
    rest = trimBlanksAndControls(rest.substr(dot + 1));
    return true;
}

} // namespace

bool splitAddress(std::string_view address, std::string& part1, std::string& part2, std::string& part3,
                  std::string& part4)
{
    std::string_view rest = trimBlanksAndControls(address);
    if (!splitAtDot(rest, part1) || !splitAtDot(rest, part2) || !splitAtDot(rest, part3))
        return false;
    part4 = rest;

    const std::array<const std::string*, 4> parts{&part1, &part2, &part3, &part4};
    for (const std::string* part : parts) {
        const std::int64_t value = partValue(*part);
        if (value < 0 || value > 255)
            return false;
    }
    return true;
}

std::optional<std::array<std::uint8_t, 4>> validIpNumbers(std::string_view address)
{
    std::array<std::string, 4> parts;
    if (!splitAddress(address, parts[0], parts[1], parts[2], parts[3]))
        return std::nullopt;
    std::array<std::uint8_t, 4> numbers{};
    for (std::size_t i = 0; i < parts.size(); ++i)
        numbers[i] = static_cast<std::uint8_t>(partValue(parts[i]));
    return numbers;
}

std::optional<std::string> dottedAddress(std::string_view address)
{
    const auto numbers = validIpNumbers(address);
    if (!numbers)
        return std::nullopt;
    return std::to_string((*numbers)[0]) + '.' + std::to_string((*numbers)[1]) + '.' + std::to_string((*numbers)[2]) +
           '.' + std::to_string((*numbers)[3]);
}

bool splitAddress(std::string_view address)
{
    std::string ip1, ip2, ip3, ip4;
    return splitAddress(address, ip1, ip2, ip3, ip4);
}

} // namespace velmira
