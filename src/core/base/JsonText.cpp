/*
 * Walks the text one UTF-8 sequence at a time and writes each as itself or as an escape.
 */
#include "core/base/JsonText.h"

#include "core/base/Utf8.h"

#include <cstdio>

namespace velmira {

std::string jsonString(std::string_view text)
{
    std::string quoted = "\"";
    char escaped[8];
    for (std::size_t at = 0; at < text.size();) {
        const auto c = static_cast<unsigned char>(text[at]);
        const std::size_t length = utf8SequenceLength(text, at);
        // Only one byte is skipped, so reading picks up again at the very next one.
        if (length == 0) {
            quoted += "\\uFFFD";
            ++at;
            continue;
        }
        unsigned control = 0x100;
        if (length == 1 && (c < 0x20 || c == 0x7F))
            control = c;
        else if (length == 2 && c == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0)
            control = static_cast<unsigned char>(text[at + 1]);
        if (c == '"')
            quoted += "\\\"";
        else if (c == '\\')
            quoted += "\\\\";
        else if (control != 0x100) {
            std::snprintf(escaped, sizeof escaped, "\\u%04X", control);
            quoted += escaped;
        } else
            quoted.append(text.substr(at, length));
        at += length;
    }
    return quoted + "\"";
}

} // namespace velmira
