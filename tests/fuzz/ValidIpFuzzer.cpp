// splitAddress against a reference written from the address rule alone, plus the
// properties callers rely on: the parts come back trimmed, and an accepted
// address rebuilt from its parts is accepted again with the same parts.
#include "FuzzSupport.h"
#include "core/update/ValidIp.h"

#include <algorithm>
#include <array>

namespace {

using velmira::fuzz::require;

bool isBlank(char c)
{
    // The cast makes bytes from 0x80 up compare as 128 to 255; as a signed char they would be
    // negative and pass for blanks. Control characters, NUL included, count as blank.
    return static_cast<unsigned char>(c) <= ' ';
}

std::string trim(std::string_view text)
{
    std::size_t first = 0;
    while (first < text.size() && isBlank(text[first]))
        ++first;
    std::size_t last = text.size();
    while (last > first && isBlank(text[last - 1]))
        --last;
    // For a text of blanks alone, first runs to the end and last stops there at once, which gives
    // an empty string.
    return std::string(text.substr(first, last - first));
}

// Optional sign, then one or more decimal digits, value 0 to 255.
bool isOctet(const std::string& part)
{
    // An empty part and a lone sign both leave i at the end, so they are refused for having no
    // digit.
    std::size_t i = part.size() > 0 && (part[0] == '+' || part[0] == '-') ? 1 : 0;
    if (i == part.size())
        return false;
    long value = 0;
    for (std::size_t k = i; k < part.size(); ++k) {
        if (part[k] < '0' || part[k] > '9')
            return false;
        // The cap keeps a long run of digits from overflowing while staying far above 255. Leading
        // zeros cost nothing: "000255" is still 255.
        value = std::min(value * 10 + (part[k] - '0'), 100000L);
    }
    // "-0" gives 0 and is accepted, while "-1" falls below the range.
    if (part[0] == '-')
        value = -value;
    return value >= 0 && value <= 255;
}

struct Reading
{
    bool valid = false;
    std::array<std::string, 4> parts;
};

Reading reference(std::string_view address)
{
    Reading reading;
    std::string rest = trim(address);
    for (std::size_t k = 0; k < 3; ++k) {
        // Splitting stops after three dots, so "1.2.3.4.5" leaves "4.5" as the last part, which
        // isOctet refuses for its dot.
        std::size_t dot = rest.find('.');
        if (dot == std::string::npos)
            return reading;
        reading.parts[k] = trim(rest.substr(0, dot));
        rest = trim(rest.substr(dot + 1));
    }
    reading.parts[3] = rest;
    reading.valid = true;
    for (const auto& part : reading.parts)
        reading.valid = reading.valid && isOctet(part);
    return reading;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view address = velmira::fuzz::asText(data, size);
    const std::string detail = "address \"" + std::string(address) + "\"";

    std::array<std::string, 4> parts;
    const bool valid = velmira::splitAddress(address, parts[0], parts[1], parts[2], parts[3]);
    const Reading expected = reference(address);
    require(valid == expected.valid, "Valid_IP agrees with the reference", detail);
    require(velmira::splitAddress(address) == valid, "both forms give the same answer", detail);
    if (!valid)
        return 0;
    require(parts == expected.parts, "the parts are the trimmed texts between the dots", detail);

    const std::string rebuilt = parts[0] + "." + parts[1] + "." + parts[2] + "." + parts[3];
    std::array<std::string, 4> again;
    require(velmira::splitAddress(rebuilt, again[0], again[1], again[2], again[3]) && again == parts,
            "an address rebuilt from its parts reads the same", detail);
    return 0;
}
