/*
 * Makes text fit to show by copying it character by character and replacing control characters and
 * invalid bytes with visible escapes. Both public functions share appendEscaped(): quotedValue()
 * first cuts the value and escapes line breaks too, while printableMessage() handles a whole
 * message and keeps them.
 */
#include "core/base/MessageText.h"

#include <cstdio>

namespace velmira {

namespace {

void appendEscaped(std::string& out, std::string_view text, bool keepLineBreaks)
{
    char escape[8];
    for (std::size_t at = 0; at < text.size();) {
        const auto c = static_cast<unsigned char>(text[at]);
        const std::size_t length = utf8SequenceLength(text, at);
        if (length == 0) {
            std::snprintf(escape, sizeof escape, "\\x%02X", unsigned{c});
            out += escape;
            ++at;
        } else if (length == 1 && (c < 0x20 || c == 0x7F) && !(keepLineBreaks && (c == '\n' || c == '\t'))) {
            std::snprintf(escape, sizeof escape, "\\x%02X", unsigned{c});
            out += escape;
            ++at;
        } else if (length == 2 && c == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0) {
            // U+0080 to U+009F: terminals take some of them as commands too.
            std::snprintf(escape, sizeof escape, "\\u%04X", unsigned{static_cast<unsigned char>(text[at + 1])});
            out += escape;
            at += 2;
        } else {
            out.append(text.substr(at, length));
            at += length;
        }
    }
}

} // namespace

std::string quotedValue(std::string_view value)
{
    std::size_t characters = 0;
    std::size_t cut = value.size();
    for (std::size_t at = 0; at < value.size();) {
        // Reached when the 81st character starts, so a value of exactly 80 stays whole. Counting
        // goes on to give the full length.
        if (characters == MaxQuotedCharacters)
            cut = at;
        const std::size_t length = utf8SequenceLength(value, at);
        at += length == 0 ? 1 : length;
        ++characters;
    }
    std::string out = "\"";
    // Cut before escaping, so no escape is split.
    appendEscaped(out, value.substr(0, cut), false);
    if (cut == value.size())
        return out + "\"";
    return out + "\u2026\" (" + std::to_string(characters) + " characters)";
}

std::string printableMessage(std::string_view message)
{
    std::string out;
    out.reserve(message.size());
    appendEscaped(out, message, true);
    return out;
}

} // namespace velmira
