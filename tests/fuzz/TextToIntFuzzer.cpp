// textToInt against a slow reference written from the number rule alone:
// the text is first checked character by character, then converted with
// std::from_chars, so the two share no code.
#include "FuzzSupport.h"
#include "core/base/TextToInt.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cstring>
#include <optional>

namespace {

using velmira::fuzz::require;

bool isHex(char c)
{
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}
bool isDecimal(char c)
{
    return c >= '0' && c <= '9';
}

std::optional<std::int32_t> reference(std::string_view text)
{
    std::string_view rest = text.substr(std::min(text.find_first_not_of(' '), text.size()));
    bool negative = false;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    bool hex = true;
    if (rest.starts_with("0x") || rest.starts_with("0X"))
        rest.remove_prefix(2);
    else if (rest.starts_with('$') || rest.starts_with('x') || rest.starts_with('X'))
        rest.remove_prefix(1);
    else
        hex = false;

    if (rest.empty())
        return std::nullopt;
    for (char c : rest) {
        if (hex ? !isHex(c) : !isDecimal(c))
            return std::nullopt;
    }
    // Leading zeros never change the value; without them the length bounds it.
    std::string_view digits = rest.substr(std::min(rest.find_first_not_of('0'), rest.size() - 1));
    if (digits.size() > (hex ? 8u : 10u))
        return std::nullopt;

    std::uint64_t magnitude = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, hex ? 16 : 10);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;

    if (hex) {
        std::uint32_t pattern = static_cast<std::uint32_t>(magnitude);
        if (negative)
            pattern = ~pattern + 1u;
        std::int32_t value;
        std::memcpy(&value, &pattern, sizeof value);
        return value;
    }
    std::int64_t value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::string show(std::optional<std::int32_t> value)
{
    return value ? std::to_string(*value) : "not a number";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text = velmira::fuzz::asText(data, size);
    std::string detail = "text \"" + std::string(text) + "\"";

    auto actual = velmira::textToInt(text);
    auto expected = reference(text);
    require(actual == expected, "Text_To_Int agrees with the reference",
            detail + ": got " + show(actual) + ", expected " + show(expected));

    const std::int32_t fallback = size > 0 ? static_cast<std::int8_t>(data[0]) - 7 : 42;
    require(velmira::textToInt(text, fallback) == expected.value_or(fallback),
            "the fallback is returned exactly when the text is not a number", detail);

    // Leading blanks never change the reading; a trailing blank always spoils it.
    require(velmira::textToInt(" " + std::string(text)) == actual, "a leading blank changes nothing", detail);
    require(!velmira::textToInt(std::string(text) + " "), "a trailing blank is not a number", detail);

    // A number written back in decimal reads as the same number.
    if (actual)
        require(velmira::textToInt(std::to_string(*actual)) == actual, "decimal text reads back", detail);
    return 0;
}
