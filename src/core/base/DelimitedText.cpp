#include "core/base/DelimitedText.h"

#include <algorithm>
#include <optional>

namespace velmira {

namespace {

bool needsQuotes(std::string_view text, char separator)
{
    return text.find_first_of("\r\n") != std::string_view::npos || text.find(separator) != std::string_view::npos ||
           (!text.empty() && text.front() == '"');
}

// The text from `at` up to the next separator or line end, or to the end of `text`.
std::string_view plainField(std::string_view text, std::size_t at, char separator, std::size_t& end)
{
    const char stops[] = {separator, '\n', '\0'};
    end = std::min(text.find_first_of(stops, at), text.size());
    std::string_view field = text.substr(at, end - at);
    if ((end == text.size() || text[end] == '\n') && !field.empty() && field.back() == '\r')
        field.remove_suffix(1);
    return field;
}

// Reads the quoted field that starts at `at`; `end` receives the position of
// the separator or line end after it. Nothing when the quote is never closed.
std::optional<std::string> quotedField(std::string_view text, std::size_t at, char separator, std::size_t& end)
{
    std::string field;
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        if (text[i] != '"') {
            field += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '"') {
            field += '"';
            ++i;
        } else {
            // Anything between the closing quote and the separator is kept, as spreadsheets do.
            field += plainField(text, i + 1, separator, end);
            return field;
        }
    }
    return std::nullopt;
}

} // namespace

void appendQuotedCell(std::string& out, std::string_view text)
{
    out += '"';
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

void appendCsvCell(std::string& out, std::string_view text, CsvQuoting quoting)
{
    std::string cell;
    if (!text.empty() && std::string_view("=+-@").find(text.front()) != std::string_view::npos)
        cell = "'";
    cell += text;
    if (quoting == CsvQuoting::Always || cell.find_first_of(",\"\r\n") != std::string::npos)
        appendQuotedCell(out, cell);
    else
        out += cell;
}

void appendDelimitedCell(std::string& out, std::string_view text, char separator)
{
    if (needsQuotes(text, separator))
        appendQuotedCell(out, text);
    else
        out += text;
}

std::vector<std::vector<std::string>> splitDelimitedRows(std::string_view text, char separator)
{
    std::vector<std::vector<std::string>> rows;
    bool rowOpen = false;
    std::size_t at = 0;
    while (at < text.size()) {
        if (!rowOpen) {
            rows.emplace_back();
            rowOpen = true;
        }
        std::size_t end = 0;
        std::optional<std::string> field;
        if (text[at] == '"')
            field = quotedField(text, at, separator, end);
        if (!field)
            field = std::string(plainField(text, at, separator, end));
        rows.back().push_back(std::move(*field));
        if (end == text.size())
            break;
        at = end + 1;
        if (text[end] == '\n')
            rowOpen = false;
        else if (at == text.size())
            rows.back().emplace_back(); // a separator at the very end leaves an empty last field
    }
    return rows;
}

} // namespace velmira
