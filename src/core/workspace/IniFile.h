// A settings file in the classic private-profile form: "[section]" lines and
// "key=value" lines, everything else (comments, blank lines, unknown text)
// kept as it stands.
//
// Section and key names are matched without regard to ASCII case; values are
// plain text, read and written verbatim (no escapes, no list splitting), with
// the blanks around them trimmed and one pair of enclosing double quotes
// removed on reading. Writing a key touches only its own line, so every other
// section, key, comment and line ending of the file survives a save. A file
// above MaxBytes is refused on loading. Saving replaces the file atomically,
// keeping its mode, and leaves a file that already holds the same bytes
// untouched; a symbolic link is saved through to the file it names, and
// a file the user may write in a folder that takes no new file is written in
// place. The object owns its lines; load() and save() report
// failures as an Error naming the file, and a missing file loads as empty.
#pragma once

#include "core/base/Error.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmira {

class IniFile
{
public:
    static constexpr std::uintmax_t MaxBytes = 1u << 20;

    static IniFile parse(std::string_view text);
    static Result<IniFile> load(const std::filesystem::path& path);

    // The value of the first matching key in the first matching section.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    std::string value(std::string_view section, std::string_view key, std::string_view fallback) const;

    // Replaces the key's line, or adds the key (and its section) when missing.
    // A value holding a line break is refused: it would split into two lines.
    Status setValue(std::string_view section, std::string_view key, std::string_view value);

    std::string render() const;
    Status save(const std::filesystem::path& path) const;

private:
    struct Section
    {
        std::size_t header = 0; // index of the "[name]" line
        std::size_t end = 0;    // one past its last line
    };
    std::optional<Section> findSection(std::string_view section) const;
    std::optional<std::size_t> findKey(const Section& section, std::string_view key) const;

    void insertLine(std::size_t at, std::string line);

    std::vector<std::string> m_lines;
    std::vector<std::string> m_endings; // each line's own: "\r\n", "\n", or "" for a last line without one
    std::string m_newline = "\n";       // for new lines and a last line without ending
};

} // namespace velmira
