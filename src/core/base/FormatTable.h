// Lookups in a table of file formats: a constant array of entries, each with
// its `format` (an enum) and the `name` the command line takes. The exports
// keep one such table each, so the command line, the windows and the file
// choosers offer the same formats in the same order.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmira {

// The format called `name`; nothing for another name.
template <typename Entry, std::size_t N>
auto formatNamed(const Entry (&table)[N], std::string_view name) -> std::optional<decltype(Entry::format)>
{
    for (const Entry& entry : table) {
        if (entry.name == name)
            return entry.format;
    }
    return std::nullopt;
}

// The entry of `format`; the table's first for a value it does not hold.
template <typename Entry, std::size_t N>
const Entry& formatEntry(const Entry (&table)[N], decltype(Entry::format) format)
{
    for (const Entry& entry : table) {
        if (entry.format == format)
            return entry;
    }
    return table[0];
}

// The names in table order, joined by ", ".
template <typename Entry, std::size_t N> std::string formatNameList(const Entry (&table)[N])
{
    std::string names;
    for (const Entry& entry : table)
        names += (names.empty() ? "" : ", ") + std::string(entry.name);
    return names;
}

} // namespace velmira
