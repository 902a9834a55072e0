#include "core/base/TextToInt.h"

#include <array>

namespace velmira {

namespace {

constexpr std::int8_t NotADigit = -1;

// The value of each byte as a hexadecimal digit, or NotADigit.
constexpr std::array<std::int8_t, 256> HexDigits = [] {
    std::array<std::int8_t, 256> digits{};
    digits.fill(NotADigit);
    for (int c = '0'; c <= '9'; ++c)
        digits[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c)
        digits[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c)
        digits[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - 'A' + 10);
    return digits;
}();

} // namespace

// Every number of every document goes through here, thousands per compile: one pass over the bytes,
// no substrings.
std::optional<std::int32_t> textToInt(std::string_view text)
{
    const char* at = text.data();
    const char* const end = at + text.size();
    while (at != end && *at == ' ')
        ++at;

    bool negative = false;
    if (at != end && (*at == '+' || *at == '-')) {
        negative = *at == '-';
        ++at;
    }
    if (at == end)
        return std::nullopt;

    std::size_t prefix = 0;
    if (*at == '0' && end - at >= 2 && (at[1] == 'x' || at[1] == 'X'))
        prefix = 2;
    else if (*at == '$' || *at == 'x' || *at == 'X')
        prefix = 1;

    if (prefix > 0) {
        at += prefix;
        if (at == end)
            return std::nullopt;
        std::uint64_t value = 0;
        for (; at != end; ++at) {
            const std::int8_t digit = HexDigits[static_cast<unsigned char>(*at)];
            if (digit == NotADigit)
                return std::nullopt;
            value = value * 16 + static_cast<std::uint64_t>(digit);
            if (value > 0xFFFFFFFFull)
                return std::nullopt;
        }
        // The digits form a 32-bit pattern; a sign negates it with wrap-around.
        auto pattern = static_cast<std::uint32_t>(value);
        if (negative)
            pattern = 0u - pattern;
        return static_cast<std::int32_t>(pattern);
    }

    const std::uint64_t limit = negative ? 2147483648ull : 2147483647ull;
    std::uint64_t value = 0;
    // Nineteen digits cannot overflow the accumulator, so the limit is checked once after them.
    const char* const unchecked = end - at > 19 ? at + 19 : end;
    for (; at != unchecked; ++at) {
        const auto digit = static_cast<unsigned>(static_cast<unsigned char>(*at) - '0');
        if (digit > 9)
            return std::nullopt;
        value = value * 10 + digit;
    }
    if (value > limit)
        return std::nullopt;
    for (; at != end; ++at) {
        const auto digit = static_cast<unsigned>(static_cast<unsigned char>(*at) - '0');
        if (digit > 9)
            return std::nullopt;
        value = value * 10 + digit;
        if (value > limit)
            return std::nullopt;
    }
    if (negative)
        return static_cast<std::int32_t>(-static_cast<std::int64_t>(value));
    return static_cast<std::int32_t>(value);
}

std::int32_t textToInt(std::string_view text, std::int32_t fallback)
{
    return textToInt(text).value_or(fallback);
}

} // namespace velmira
