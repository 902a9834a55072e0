// The settings file parsed from raw bytes and edited as the program does at
// exit. Writing a key changes only that key: it reads back exactly as written
// (blanks at its ends included), the other keys keep their values, and the rendered file
// parses back to the same values. A value with a line break is refused and
// changes nothing.
#include "FuzzSupport.h"
#include "core/workspace/IniFile.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

using velmira::fuzz::require;

struct Key
{
    std::string section;
    std::string key;
};

std::string trimBlanks(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t\r") - first + 1));
}

bool sameIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A name the file form can hold: no line break, '=', brackets or leading ';', nothing to trim.
bool writableName(std::string_view name)
{
    return !name.empty() && name.find_first_of("\r\n=[]") == std::string_view::npos && name.front() != ';' &&
           trimBlanks(name) == name && std::find(name.begin(), name.end(), '\0') == name.end();
}

std::string show(const std::optional<std::string>& value)
{
    return value ? "\"" + *value + "\"" : "<missing>";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto parts = velmira::fuzz::splitInput(velmira::fuzz::asText(data, size), 4);
    velmira::IniFile file = velmira::IniFile::parse(parts[0].bytes);

    const std::string rendered = file.render();
    // Stray carriage returns may be normalised on the way; everything else is kept byte for byte.
    if (parts[0].bytes.find('\r') == std::string_view::npos)
        require(rendered == parts[0].bytes || rendered == std::string(parts[0].bytes) + "\n",
                "a file is rendered as it was read");

    std::array<Key, 3> keys{Key{"lastproj", "projectname"}, Key{"Settings", "IP_ADDRESS"},
                            Key{std::string(parts[1].bytes), std::string(parts[2].bytes)}};
    const bool fuzzedNames = writableName(keys[2].section) && writableName(keys[2].key);
    const std::size_t count = fuzzedNames ? 3 : 2;
    std::array<std::optional<std::string>, 3> before;
    for (std::size_t i = 0; i < count; ++i)
        before[i] = file.value(keys[i].section, keys[i].key);

    const std::size_t target = size > 0 ? data[0] % count : 0;
    const std::string value(parts[3].bytes);
    auto status = file.setValue(keys[target].section, keys[target].key, value);
    if (value.find_first_of("\r\n") != std::string::npos) {
        require(!status, "a value with a line break is refused");
        require(file.render() == rendered, "a refused value changes nothing");
        return 0;
    }
    require(status.has_value(), "a value without line break is written");

    const velmira::IniFile reread = velmira::IniFile::parse(file.render());
    for (std::size_t i = 0; i < count; ++i) {
        const bool same =
            sameIgnoringCase(keys[i].section, keys[target].section) && sameIgnoringCase(keys[i].key, keys[target].key);
        const std::optional<std::string> expected = same ? std::optional(value) : before[i];
        const std::string which = "[" + keys[i].section + "] " + keys[i].key;
        require(file.value(keys[i].section, keys[i].key) == expected, "writing a key changes that key only",
                which + ": " + show(file.value(keys[i].section, keys[i].key)) + " instead of " + show(expected));
        require(reread.value(keys[i].section, keys[i].key) == expected, "the written file reads back the same",
                which + ": " + show(reread.value(keys[i].section, keys[i].key)) + " instead of " + show(expected));
    }
    return 0;
}
