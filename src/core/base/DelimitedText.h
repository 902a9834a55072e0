// Cells exchanged as delimited text, the way spreadsheets copy and paste them
// and write CSV: one line per row, cells cut by a separator (a tab on the
// clipboard, a comma in a CSV file). A cell holding the separator, a line
// break or a leading double quote goes in double quotes with its inner quotes
// doubled. Reading never fails: a quote that is never closed leaves the cell
// as plain text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmira {

// Appends one cell, quoted only when it needs to be.
void appendDelimitedCell(std::string& out, std::string_view text, char separator);

// Appends one cell, always quoted.
void appendQuotedCell(std::string& out, std::string_view text);

enum class CsvQuoting
{
    WhenNeeded, // a cell holding a comma, a double quote or a line break
    Always,
};

// Appends one cell of a CSV file that people open in spreadsheets, which every
// CSV the program writes goes through. A text starting with =, +, - or @ would
// be taken for a formula and run, so it gets a leading ' (the usual way to
// keep it text); the cell is then quoted as `quoting` says, inner quotes
// doubled.
void appendCsvCell(std::string& out, std::string_view text, CsvQuoting quoting = CsvQuoting::WhenNeeded);

// The lines of `text` as rows of cells; a line end at the very end closes the
// last row, and a carriage return before a line end belongs to the line end.
std::vector<std::vector<std::string>> splitDelimitedRows(std::string_view text, char separator);

} // namespace velmira
