/*
 * Tells how a typed identifier is read: cobIdReading() shows the value in both bases, or says that
 * it is not a number and adds the advice of cobIdHexHint() when the text looks like unprefixed
 * hexadecimal.
 */
#include "core/documents/CobIdText.h"

#include "core/base/Text.h"
#include "core/base/TextToInt.h"

#include <cstdint>
#include <cstdio>

namespace velmira {

namespace {

bool isHexLetter(char c)
{
    return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

std::optional<std::string> cobIdHexHint(std::string_view text)
{
    std::string_view digits = trimBlanksAndControls(text);
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
        return std::nullopt; // a signed identifier is refused whatever its base
    bool letter = false;
    for (char c : digits) {
        if (!isDecimalDigit(c) && !isHexLetter(c))
            return std::nullopt;
        // Only a letter tells the bases apart: "1F0" gets the hint, "181" does not.
        letter = letter || isHexLetter(c);
    }
    // "x1F0" and "$1F0" are written with a prefix already; "0x" is not all digits either.
    if (!letter || digits.empty())
        return std::nullopt;
    return "write 0x" + std::string(digits) + " for a hexadecimal identifier";
}

std::string cobIdReading(std::string_view text)
{
    if (trimBlanksAndControls(text).empty())
        return {};
    const auto value = textToInt(text);
    if (!value) {
        if (auto hint = cobIdHexHint(text))
            return "not a number: " + *hint;
        return "not a number";
    }
    // Three digits are the minimum: 385 shows as 0x181, 5 as 0x005. A negative value wraps to
    // eight digits, which still fit the buffer.
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%03X", static_cast<unsigned>(static_cast<std::uint32_t>(*value)));
    return "= " + std::string(hex) + ", " + std::to_string(*value) + " decimal";
}

} // namespace velmira
