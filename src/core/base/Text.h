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

inline std::string toUpperAscii(std::string_view text)
{
    std::string result(text);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return result;
}

} // namespace velmira
