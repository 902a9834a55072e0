#include "core/workspace/IniFile.h"

#include "core/base/AtomicFile.h"
#include "core/base/InputFile.h"
#include "core/base/MessageText.h"
#include "core/base/Text.h"

#include <unistd.h>

namespace velmira {

namespace {

constexpr std::string_view Blanks = " \t\r";

// The settings file holds two short keys; a file this large is not one.

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(Blanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(Blanks);
    return text.substr(first, last - first + 1);
}

// The name inside "[name]", or nothing when the line is not a section header.
std::optional<std::string_view> sectionName(std::string_view line)
{
    const auto text = trimmed(line);
    if (text.empty() || text.front() != '[')
        return std::nullopt;
    const auto close = text.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return trimmed(text.substr(1, close - 1));
}

struct KeyLine
{
    std::string_view key;
    std::string_view value;
};

std::optional<KeyLine> keyLine(std::string_view line)
{
    const auto text = trimmed(line);
    if (text.empty() || text.front() == ';')
        return std::nullopt;
    const auto equals = text.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    return KeyLine{trimmed(text.substr(0, equals)), trimmed(text.substr(equals + 1))};
}

} // namespace

IniFile IniFile::parse(std::string_view text)
{
    IniFile file;
    if (text.find("\r\n") != std::string_view::npos)
        file.m_newline = "\r\n";
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        const bool ended = end != std::string_view::npos;
        if (!ended)
            end = text.size();
        auto line = text.substr(start, end - start);
        const bool carriageReturn = !line.empty() && line.back() == '\r';
        if (carriageReturn)
            line.remove_suffix(1);
        file.m_lines.emplace_back(line);
        // Each line keeps its own ending; a last line without one gets the file's when written.
        file.m_endings.emplace_back(!ended ? "" : carriageReturn ? "\r\n" : "\n");
        start = end + 1;
    }
    return file;
}

Result<IniFile> IniFile::load(const std::filesystem::path& path)
{
    auto present = inputExists(path);
    if (!present)
        return fail(inFile(present.error(), path.filename().string()));
    if (!*present)
        return IniFile{};
    const std::string name = path.filename().string();
    auto file = InputFile::open(path);
    if (!file)
        return fail(inFile(file.error(), name));
    if (file->size() > MaxBytes)
        return fail({.file = name,
                     .text = "the file is larger than " + std::to_string(MaxBytes >> 20) +
                             " MiB and is not a settings file; it is left as it is and not used"});
    std::string text(file->size(), '\0');
    if (auto read = file->read(text); !read)
        return fail(inFile(read.error(), name));
    // Lines added to a UTF-16 file in 8-bit text would leave it in two encodings.
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF"))
        return fail({.file = name,
                     .text = "the file is in UTF-16, and settings are read and written in UTF-8; it is left as it is "
                             "and not used (iconv -f UTF-16 -t UTF-8 converts it)"});
    return parse(text);
}

std::optional<IniFile::Section> IniFile::findSection(std::string_view section) const
{
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const auto name = sectionName(m_lines[i]);
        if (!name || !equalsIgnoringAsciiCase(*name, section))
            continue;
        Section found{i, i + 1};
        while (found.end < m_lines.size() && !sectionName(m_lines[found.end]))
            ++found.end;
        return found;
    }
    return std::nullopt;
}

std::optional<std::size_t> IniFile::findKey(const Section& section, std::string_view key) const
{
    for (std::size_t i = section.header + 1; i < section.end; ++i) {
        const auto line = keyLine(m_lines[i]);
        if (line && equalsIgnoringAsciiCase(line->key, key))
            return i;
    }
    return std::nullopt;
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const
{
    const auto found = findSection(section);
    if (!found)
        return std::nullopt;
    const auto index = findKey(*found, key);
    if (!index)
        return std::nullopt;
    std::string_view text = keyLine(m_lines[*index])->value;
    // A value in double quotes is read without them, as the private-profile functions do.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    return std::string(text);
}

std::string IniFile::value(std::string_view section, std::string_view key, std::string_view fallback) const
{
    return value(section, key).value_or(std::string(fallback));
}

Status IniFile::setValue(std::string_view section, std::string_view key, std::string_view value)
{
    if (value.find_first_of("\r\n") != std::string_view::npos)
        return fail("[" + std::string(section) + "] " + std::string(key) + ": the value " + quotedValue(value) +
                    " holds a line break");
    // A value with blanks at either end (a folder named "Line1 "), or one that itself starts and ends with a
    // double quote, is written in double quotes, so it reads back as written.
    const std::string_view stored = trimmed(value);
    const bool quote =
        stored.size() != value.size() || (stored.size() >= 2 && stored.front() == '"' && stored.back() == '"');
    std::string line = std::string(key) + "=" + (quote ? "\"" + std::string(value) + "\"" : std::string(value));

    const auto found = findSection(section);
    if (!found) {
        if (!m_lines.empty() && !trimmed(m_lines.back()).empty())
            insertLine(m_lines.size(), {});
        insertLine(m_lines.size(), "[" + std::string(section) + "]");
        insertLine(m_lines.size(), std::move(line));
        return {};
    }
    if (const auto index = findKey(*found, key)) {
        m_lines[*index] = std::move(line);
        return {};
    }
    // A new key goes after the section's last non-blank line, so the blank
    // line that separates it from the next section stays where it is.
    std::size_t insertAt = found->end;
    while (insertAt > found->header + 1 && trimmed(m_lines[insertAt - 1]).empty())
        --insertAt;
    insertLine(insertAt, std::move(line));
    return {};
}

void IniFile::insertLine(std::size_t at, std::string line)
{
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
    m_endings.insert(m_endings.begin() + static_cast<std::ptrdiff_t>(at), m_newline);
}

std::string IniFile::render() const
{
    std::string text;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        text += m_lines[i];
        text += m_endings[i].empty() ? m_newline : m_endings[i];
    }
    return text;
}

namespace {

// A file the user may write in a folder where no temporary can be created.
bool writableOnlyInPlace(const std::filesystem::path& path)
{
    auto folder = path.parent_path();
    if (folder.empty())
        folder = ".";
    return ::access(folder.c_str(), W_OK) != 0 && ::access(path.c_str(), W_OK) == 0;
}

// True when the file already holds exactly these bytes. A file that cannot be read counts as different,
// so the save goes on and reports what is wrong with it.
bool holdsAlready(const std::filesystem::path& path, std::string_view bytes)
{
    auto file = InputFile::open(path);
    if (!file || file->size() != bytes.size())
        return false;
    std::string text(file->size(), '\0');
    return file->read(text) && text == bytes;
}

} // namespace

Status IniFile::save(const std::filesystem::path& path) const
{
    const auto target = symbolicLinkTarget(path);
    const std::string text = render();
    // Most saves at close change nothing: rewriting the same bytes would cost two flushes to disk for nothing.
    if (holdsAlready(target, text))
        return {};
    if (writableOnlyInPlace(target))
        return overwriteFileLocked(target, text);
    return saveFileLocked(target, text);
}

} // namespace velmira
