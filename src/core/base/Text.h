// Text helpers shared by the documents' rules. Entries are read without the
// blanks and control characters around them (everything up to and including
// ' ' at either end), as a typed entry, a frame format text and a device
// address part are compared; texts compared without regard to case change
// only a to z, so no locale can change the result.
#pragma once

#include <string>
#include <string_view>

namespace velmira {

inline bool isBlankOrControl(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

inline std::string_view trimBlanksAndControls(std::string_view text)
{
    while (!text.empty() && isBlankOrControl(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlankOrControl(text.back()))
        text.remove_suffix(1);
    return text;
}

inline char toUpperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline char toLowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string toUpperAscii(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = toUpperAscii(c);
    return result;
}

inline std::string toLowerAscii(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = toLowerAscii(c);
    return result;
}

inline bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (toLowerAscii(a[i]) != toLowerAscii(b[i]))
            return false;
    }
    return true;
}

} // namespace velmira
