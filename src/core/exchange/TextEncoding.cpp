/*
 * Brings text of unknown encoding to UTF-8 and makes names fit for export. toUtf8() tries a UTF-16
 * mark first, then valid UTF-8, and falls back to Windows-1252, which takes any bytes and
 * therefore has to come last. The decoders and exportableText() write through appendUtf8() and put
 * U+FFFD where the input gives no usable character, so bad input shows up in the result and not as
 * an error.
 */
#include "core/exchange/TextEncoding.h"

#include "core/base/MessageText.h"

#include <array>
#include <cstdint>

namespace velmira {

namespace {

// Code points of the bytes 0x80 to 0x9F in Windows-1252; 0xFFFD where the code page has none.
constexpr std::array<char32_t, 32> Cp1252High = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                                 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Checks nothing: callers replace surrogates beforehand and stay at or below 0x10FFFF. For example
// 0x20AC takes the three-byte branch and becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

constexpr char32_t Replacement = 0xFFFD;

// Needs text that passed isUtf16(), because the first two bytes are dropped unseen.
std::string fromUtf16(std::string_view text)
{
    // Read before the mark is removed, since afterwards nothing tells the byte order.
    const bool bigEndian = text.starts_with("\xFE\xFF");
    text.remove_prefix(2);
    auto unit = [&](std::size_t at) {
        const auto first = static_cast<unsigned char>(text[at]);
        const auto second = static_cast<unsigned char>(text[at + 1]);
        return static_cast<char32_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    };
    std::string out;
    out.reserve(text.size() / 2 + text.size() / 8);
    std::size_t at = 0;
    for (; at + 1 < text.size(); at += 2) {
        const char32_t c = unit(at);
        // The test of at + 3 makes sure both bytes of the second unit exist before unit() reads
        // them.
        if (c >= 0xD800 && c <= 0xDBFF && at + 3 < text.size()) {
            const char32_t low = unit(at + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of 2
                // skips the low surrogate just used.
                appendUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
                at += 2;
                continue;
            }
        }
        // Only the lone surrogate is replaced; the unit after it is read by itself in the next
        // round, so a valid character there survives.
        appendUtf8(out, c >= 0xD800 && c <= 0xDFFF ? Replacement : c);
    }
    if (at < text.size())
        appendUtf8(out, Replacement);
    return out;
}

} // namespace

std::string exportableText(std::string_view text)
{
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = utf8SequenceLength(text, at);
        const auto lead = static_cast<unsigned char>(text[at]);
        // U+0080 to U+009F are control characters too, and UTF-8 writes them as C2 80 to C2 9F,
        // hence the look at the second byte. Tabs and line ends count as controls here.
        const bool control = (length == 1 && (lead < 0x20 || lead == 0x7F)) ||
                             (length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0);
        if (length == 0 || control)
            appendUtf8(out, Replacement);
        else
            out += text.substr(at, length);
        // An invalid byte moves on by one, which keeps the loop going and lets it pick up the next
        // valid sequence.
        at += length == 0 ? 1 : length;
    }
    return out;
}

bool isUtf16(std::string_view text)
{
    return text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF");
}

std::string toUtf8(std::string_view text)
{
    if (isUtf16(text))
        return fromUtf16(text);
    if (isUtf8(text)) {
        if (text.starts_with("\xEF\xBB\xBF"))
            text.remove_prefix(3);
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // From 0xA0 up a Windows-1252 byte equals its code point, so only 0x80 to 0x9F need the
        // table: 0xE9 goes straight out as C3 A9.
        if (byte < 0x80)
            out += c;
        else if (byte < 0xA0)
            appendUtf8(out, Cp1252High[byte - 0x80u]);
        else
            appendUtf8(out, byte);
    }
    return out;
}

} // namespace velmira
