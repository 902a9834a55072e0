// The two frame tables, "Send_Frame.xml" and "Receive_Frame.xml": one table
// machinery described twice.
//
// A FrameTable holds the cell texts of the 500 editable grid rows exactly as
// typed or loaded, one column per column of its side (ProjectSide: its file,
// root and list element, and its columns); it refers to its side, which must
// outlive it (the two sides are constants). The frame rows are the leading rows up to the first
// row whose Cob-ID cell holds no characters; validation, saving and the
// command-line check all use that same scan.
//
// Each grid row may also carry the byte-map row that belongs to its frame
// (the stored row it was loaded with). Inserting, deleting and moving rows
// take that link along, so the byte map can be saved in step with the frames.
//
// Errors: loading returns an Error naming the file and, where known, the
// 1-based row and the attribute; saving returns the atomic save's error.
// checkFrameTable() fails with the first failing message, worded for the user.
#pragma once

#include "core/base/Error.h"
#include "core/base/InputFile.h"
#include "core/base/Workspace.h"
#include "core/documents/ProjectSide.h"
#include "core/documents/XmlDocument.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmira {

// Grid rows 1 to FrameTableRows hold the frames; further records are dropped.
inline constexpr std::size_t FrameTableRows = 500;

// The period and time-out columns take 0 to this many milliseconds.
inline constexpr std::int32_t MaxFrameTimeMs = 10000000;

// Whether the editor's check takes a Type text as an 11-bit frame: the entry
// 2.0A in any letter case, blanks and control characters around it ignored.
// Any other text is checked as a 29-bit frame.
bool checkedAs11Bits(std::string_view type);

// A rectangle of cells, rows and columns counted from 0, bounds inclusive.
struct CellRange
{
    std::size_t top = 0;
    std::size_t left = 0;
    std::size_t bottom = 0;
    std::size_t right = 0;
};

// A pasted text that a drop-down cell does not accept; the cell kept its text.
struct RefusedCell
{
    std::size_t row = 0;
    std::size_t column = 0;
    std::string text;
};

// No byte-map row travels with the grid row.
inline constexpr std::size_t NoMapRow = static_cast<std::size_t>(-1);

// One grid row taken out of a table, or put into it: its cell texts and its byte-map row.
struct FrameRowContent
{
    std::vector<std::string> cells;
    std::size_t mapRow = NoMapRow;
};

class FrameTable
{
public:
    explicit FrameTable(const ProjectSide& side);

    const ProjectSide& side() const { return *m_side; }
    std::size_t rowCount() const { return FrameTableRows; }
    std::size_t columnCount() const { return m_side->columns.size(); }

    // Out-of-range positions read as an empty text and are ignored when set.
    const std::string& cell(std::size_t row, std::size_t column) const;
    void setCell(std::size_t row, std::size_t column, std::string text);

    // Empties every cell and drops every byte-map link.
    void clear();

    // The byte-map row grid row `row` carries, or NoMapRow.
    std::size_t mapRow(std::size_t row) const;
    // Links grid rows 0 to count - 1 to the stored map rows of the same position.
    void linkMapRows(std::size_t count);

    // True when the row holds no text and carries no byte-map row.
    bool isBlankRow(std::size_t row) const;

    // Row commands. Row lists are taken sorted and without repeats; rows
    // outside the table are ignored. The table keeps its 500 rows: removing
    // appends blank rows at the bottom, inserting pushes rows off the bottom.
    //
    // Removes the rows; returns their content in row order.
    std::vector<FrameRowContent> removeRows(std::vector<std::size_t> rows);
    // Puts content[i] at row rows[i] (positions after the insertion), the rows
    // at and below moving down. Refused (false, nothing changed) when a row
    // that would be pushed off the bottom is not blank.
    bool insertRows(std::vector<std::size_t> rows, std::vector<FrameRowContent> content);
    // Moves each row one place up (step -1) or down (step +1), the rows it
    // passes moving the other way. Refused (false) when one would leave the table.
    bool moveRows(std::vector<std::size_t> rows, int step);

    // The number of frame rows: the leading rows with a non-empty Cob-ID cell.
    std::size_t frameRowCount() const;

    // The cells of the range as tab-separated lines, one line per row, each
    // line ended by a newline, as spreadsheets exchange them: a cell holding a
    // tab, a line break or a leading double quote is put in double quotes with
    // its inner quotes doubled.
    std::string copyText(const CellRange& range) const;

    // Pastes tab-separated lines with their first cell at (row, column),
    // reading quoted cells as copyText() writes them; what lies beyond the
    // table is dropped. A drop-down cell takes only one of
    // its entries or an empty text; other texts are returned and the cell keeps
    // its text. `changed` receives the range written, if any.
    std::vector<RefusedCell> pasteText(std::size_t row, std::size_t column, std::string_view text,
                                       std::optional<CellRange>* changed = nullptr);

    // The frame rows as records, attributes in stored order, texts unchanged.
    std::vector<RowAttributes> records() const;

private:
    FrameRowContent takeRow(std::size_t row);
    void swapRows(std::size_t a, std::size_t b);

    const ProjectSide* m_side;
    std::vector<std::string> m_cells;
    std::vector<std::size_t> m_mapRows;
};

// The sorted, distinct rows of `rows` that lie inside a table.
std::vector<std::size_t> tableRows(std::vector<std::size_t> rows);

// Frames lying below the first row with an empty Cob-ID, which the row scan
// would not reach. Rows counted from 0.
struct RowGap
{
    std::size_t emptyRow = 0;   // the first row with an empty Cob-ID
    std::size_t firstBelow = 0; // the first row below it with a Cob-ID
    std::size_t lastBelow = 0;  // the last row with a Cob-ID
};

std::optional<RowGap> findRowGap(const FrameTable& table);

// "Rows K to M lie below the empty row J and would not be saved. Close the gap?"
std::string rowGapQuestion(const RowGap& gap);

// The rows that closing the gap removes: those from the empty row down to the
// last frame whose Cob-ID is empty. Removing them leaves no frame below an empty row.
std::vector<std::size_t> rowGapRows(const FrameTable& table, const RowGap& gap);

struct LoadedFrameTable
{
    FrameTable table;
    std::size_t recordCount = 0; // records in the file, including those beyond the table
    // The document as it was when read, taken before reading (nothing: there was none).
    std::optional<FileIdentity> identity;
};

// Reads the document at `path`. A missing file gives an empty table. Errors:
// a malformed document, no list element under the root, and a record among the
// first 500 without one of the side's attributes.
Result<LoadedFrameTable> loadFrameTable(const std::string& path, const ProjectSide& side);

// Runs the frame-row checks in order and fails with the first failing message
// ("Error row 3!! CAN Dimension must be between 1 and 8. ").
Status checkFrameTable(const FrameTable& table);

// The whole document: root, list element (even with no frames), one row per frame row.
std::string renderFrameTable(const FrameTable& table);

// The bytes saveFrameTable() writes; an error for a cell the document cannot store.
Result<std::string> frameDocumentBytes(const FrameTable& table);

// Writes renderFrameTable() atomically to `path`.
Status saveFrameTable(const FrameTable& table, const std::string& path);

// Advice for the command line where the editor would keep or read a document
// differently from the image compiler; each text names the row it concerns.
std::vector<std::string> frameTableWarnings(const LoadedFrameTable& loaded);

} // namespace velmira
