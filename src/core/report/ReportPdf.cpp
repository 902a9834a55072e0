/*
 * Lays a report out on A4 pages and returns the PDF as a string. PageLayout keeps a cursor, m_y,
 * that runs down the current page; text, tables and pictures are measured first, moved to a new
 * page when they would cross Bottom, then drawn, and the cursor is advanced past them. wrap() and
 * columnWidths() do the measuring with the same fonts and sizes that are used for drawing, and the
 * two must stay in step. Footers are added in a second pass over the finished pages, because the
 * page count is known only then.
 */
#include "core/report/ReportPdf.h"

#include "core/base/Utf8.h"
#include "core/imagemap/ImageMapExport.h"
#include "core/report/PdfWriter.h"

#include <algorithm>
#include <numeric>
#include <type_traits>

namespace velmira {

namespace {

constexpr double Left = 42;
constexpr double Right = A4Width - 42;
constexpr double Top = 48;
// The space below Bottom belongs to the footer: its rule is drawn at A4Height - 38, 14 units
// lower, and its text at A4Height - 28.
constexpr double Bottom = A4Height - 52;
constexpr double Width = Right - Left;

constexpr double TitleSize = 18;
constexpr double SectionSize = 14;
constexpr double HeadingSize = 11;
constexpr double BodySize = 9.5;
constexpr double BodyLine = 12.5;
constexpr double TableSize = 7.5;
constexpr double TableLine = 9.2;
constexpr double CellPadX = 2.5;
constexpr double CellPadY = 2.2;
constexpr double FootSize = 7.5;

constexpr Rgb Black{0, 0, 0};
constexpr Rgb RuleColour{136, 136, 136};
constexpr Rgb HeaderFill{232, 232, 232};
constexpr Rgb WarningColour{163, 0, 0};
constexpr Rgb FootColour{110, 110, 110};

// The lines `text` takes in `width`: broken at blanks, and inside a word that is wider than a line.
std::vector<std::string> wrap(std::string_view text, PdfFont font, double size, double width)
{
    std::vector<std::string> lines;
    std::string line;
    double lineWidth = 0;
    const double blank = textWidth(" ", font, size);
    std::size_t at = 0;
    // The test is <= so that an empty text, or the end after a trailing blank, still gets a pass
    // with an empty word. Repeated blanks inside a line survive as empty words; leading ones
    // vanish, because a blank is added only to a line that has text.
    while (at <= text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view word = text.substr(at, end - at);
        double wordWidth = textWidth(word, font, size);
        if (!line.empty() && lineWidth + blank + wordWidth > width) {
            // The blank at the break is dropped. clear() is needed because a moved-from string has
            // no specified content.
            lines.push_back(std::move(line));
            line.clear();
            lineWidth = 0;
        }
        // A word wider than the line goes on in pieces, a character at a time.
        while (line.empty() && wordWidth > width && !word.empty()) {
            // With a width of 10 and characters 3 wide, an eight-letter word gives pieces of three
            // and three; the last two letters stay in word and start the next line, where further
            // words can join them. The first character is taken even when it is too wide, and a
            // length of at least 1 is used, so the loop always moves on.
            std::size_t cut = 0;
            double cutWidth = 0;
            while (cut < word.size()) {
                const std::size_t length = std::max<std::size_t>(utf8SequenceLength(word, cut), 1);
                const double w = textWidth(word.substr(cut, length), font, size);
                if (cut != 0 && cutWidth + w > width)
                    break;
                cutWidth += w;
                cut += length;
            }
            lines.emplace_back(word.substr(0, cut));
            word.remove_prefix(cut);
            wordWidth = textWidth(word, font, size);
        }
        if (!line.empty()) {
            line += ' ';
            lineWidth += blank;
        }
        line += word;
        lineWidth += wordWidth;
        at = end + 1;
    }
    // An empty text gives one empty line, so callers get at least one line back.
    if (!line.empty() || lines.empty())
        lines.push_back(std::move(line));
    return lines;
}

// Column widths that fill the line: each column gets its widest text when all fit (the last one the rest); otherwise
// the narrow columns keep theirs and the wide ones share the rest by their widths.
std::vector<double> columnWidths(const ReportTable& table, const std::vector<PdfFont>& fonts)
{
    // Needs at least one column, since widths.back() is used below, and one font per column;
    // table() sees to both.
    const std::size_t columns = table.headers.size();
    std::vector<double> natural(columns, 0);
    for (std::size_t i = 0; i < columns; ++i) {
        natural[i] = textWidth(table.headers[i], PdfFont::Bold, TableSize);
        for (const auto& row : table.rows) {
            if (i < row.size())
                natural[i] = std::max(natural[i], textWidth(row[i], fonts[i], TableSize));
        }
        // wrapRow() takes the padding off again, so the extra 0.5 is what keeps rounding from
        // breaking a text that just fits.
        natural[i] += 2 * CellPadX + 0.5;
    }
    const double total = std::accumulate(natural.begin(), natural.end(), 0.0);
    std::vector<double> widths(columns, 0);
    if (total <= Width) {
        // The last column takes what is left, so the table spans the line.
        widths = natural;
        widths.back() += Width - total;
        return widths;
    }
    std::vector<bool> kept(columns, false);
    double rest = Width;
    // Each pass fixes the columns that fit an equal share of the rest, which can raise the share
    // for the others, so it repeats until nothing changes. For a line of 500 and natural widths
    // 60, 140, 300 and 600: the share is 125 and 60 is kept, then 440 / 3 = 146.7 and 140 is kept,
    // then 150 and none fits. The remaining 300 is split 1 to 2, giving 100 and 200.
    for (bool changed = true; changed;) {
        changed = false;
        std::size_t open = 0;
        for (std::size_t i = 0; i < columns; ++i)
            open += kept[i] ? 0 : 1;
        if (open == 0)
            break;
        const double share = rest / static_cast<double>(open);
        for (std::size_t i = 0; i < columns; ++i) {
            if (!kept[i] && natural[i] <= share) {
                kept[i] = true;
                widths[i] = natural[i];
                rest -= natural[i];
                changed = true;
            }
        }
    }
    double wide = 0;
    for (std::size_t i = 0; i < columns; ++i)
        wide += kept[i] ? 0 : natural[i];
    for (std::size_t i = 0; i < columns; ++i) {
        if (!kept[i])
            widths[i] = rest * natural[i] / wide;
    }
    return widths;
}

// Holds the state of one rendering: the PDF being written and the cursor on its current page. The
// report is kept by reference and has to outlive the object.
class PageLayout
{
public:
    explicit PageLayout(const ProjectReport& report) : m_report(report) {}

    std::string render()
    {
        m_pdf.newPage();
        m_y = Top;
        writeLines(m_report.title, PdfFont::Bold, TitleSize, TitleSize * 1.25, Black);
        m_y += 4;
        for (std::size_t i = 0; i < m_report.sections.size(); ++i) {
            // The first section follows the title on the first page; each later one starts its
            // own.
            if (i != 0)
                newPage();
            section(m_report.sections[i]);
        }
        // Taken after the last section, when no more pages are added; a page started later would
        // have no footer and make the totals wrong.
        const std::size_t pages = m_pdf.pageCount();
        for (std::size_t page = 0; page < pages; ++page) {
            m_pdf.selectPage(page);
            const double footY = A4Height - 28;
            m_pdf.line(Left, footY - 10, Right, footY - 10, 0.4, RuleColour);
            m_pdf.text(Left, footY, m_report.title, PdfFont::Regular, FootSize, FootColour);
            const std::string number = "Page " + std::to_string(page + 1) + " of " + std::to_string(pages);
            m_pdf.text(Right - textWidth(number, PdfFont::Regular, FootSize), footY, number, PdfFont::Regular, FootSize,
                       FootColour);
        }
        return m_pdf.finish(m_report.title, "velmira " + m_report.version, m_report.date);
    }

private:
    void newPage()
    {
        m_pdf.newPage();
        m_y = Top;
    }

    // Starts a new page unless `height` still fits below the cursor.
    void keep(double height)
    {
        // The second test stops a block taller than a page from leaving an empty page behind: at
        // the top it is drawn where it stands.
        if (m_y + height > Bottom && m_y > Top)
            newPage();
    }

    // Room is checked line by line, so a long paragraph may run over a page end. The cursor moves
    // to the bottom of the line first and the baseline is set back from there: for body text by
    // (12.5 - 9.5) / 2 + 9.5 * 0.2 = 3.4.
    void writeLines(std::string_view text, PdfFont font, double size, double lineHeight, Rgb colour)
    {
        for (const std::string& line : wrap(text, font, size, Width)) {
            keep(lineHeight);
            m_y += lineHeight;
            m_pdf.text(Left, m_y - (lineHeight - size) / 2 - size * 0.2, line, font, size, colour);
        }
    }

    void section(const ReportSection& section)
    {
        writeLines(section.title, PdfFont::Bold, SectionSize, SectionSize * 1.35, Black);
        m_pdf.line(Left, m_y + 1, Right, m_y + 1, 0.6, RuleColour);
        m_y += 6;
        for (const ReportBlock& block : section.blocks) {
            std::visit(
                [&](const auto& item) {
                    using Item = std::decay_t<decltype(item)>;
                    if constexpr (std::is_same_v<Item, ReportHeading>) {
                        // A heading stays with the first lines below it.
                        m_y += 6;
                        // Asks for 11 * 1.4 + 4 * 9.2 = 52.2 units, one heading line and four
                        // table lines.
                        keep(HeadingSize * 1.4 + 4 * TableLine);
                        writeLines(item.text, PdfFont::Bold, HeadingSize, HeadingSize * 1.4, Black);
                        m_y += 2;
                    } else if constexpr (std::is_same_v<Item, ReportParagraph>) {
                        if (item.warning)
                            writeLines("Warning: " + item.text, PdfFont::Bold, BodySize, BodyLine, WarningColour);
                        else
                            writeLines(item.text, PdfFont::Regular, BodySize, BodyLine, Black);
                        m_y += 2;
                    } else if constexpr (std::is_same_v<Item, ReportTable>) {
                        table(item);
                    } else if (item.map < m_report.maps.size()) {
                        picture(m_report.maps[item.map]);
                    }
                },
                block);
        }
    }

    // One row of cells, each wrapped to its column; its height.
    double rowHeight(const std::vector<std::vector<std::string>>& cells) const
    {
        std::size_t lines = 1;
        for (const auto& cell : cells)
            lines = std::max(lines, cell.size());
        // The tallest cell decides: two lines give 2 * 9.2 + 2 * 2.2 = 22.8.
        return static_cast<double>(lines) * TableLine + 2 * CellPadY;
    }

    // Draws the texts only, downwards from the cursor. The caller has checked the room, and moves
    // the cursor and draws the rules afterwards.
    void drawRow(const std::vector<std::vector<std::string>>& cells, const std::vector<double>& widths,
                 const std::vector<PdfFont>& fonts)
    {
        double x = Left;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            double baseline = m_y + CellPadY + TableSize;
            for (const std::string& line : cells[i]) {
                m_pdf.text(x + CellPadX, baseline, line, fonts[i], TableSize, Black);
                baseline += TableLine;
            }
            x += widths[i];
        }
    }

    std::vector<std::vector<std::string>> wrapRow(const std::vector<std::string>& row,
                                                  const std::vector<double>& widths,
                                                  const std::vector<PdfFont>& fonts) const
    {
        // Sized by the columns, not by the row: missing cells become empty ones and surplus cells
        // are left out, so drawRow() can index widths and fonts by cell.
        std::vector<std::vector<std::string>> cells(widths.size());
        for (std::size_t i = 0; i < widths.size(); ++i)
            cells[i] = wrap(i < row.size() ? std::string_view(row[i]) : std::string_view(), fonts[i], TableSize,
                            widths[i] - 2 * CellPadX);
        return cells;
    }

    // The vertical rules of the part of a table on this page.
    void closeTable(double top, const std::vector<double>& widths)
    {
        // Draws from top to the cursor on the current page, so it has to run after the last row
        // has moved m_y and before newPage() resets it.
        double x = Left;
        m_pdf.line(x, top, x, m_y, 0.4, RuleColour);
        for (double width : widths) {
            x += width;
            m_pdf.line(x, top, x, m_y, 0.4, RuleColour);
        }
    }

    void table(const ReportTable& table)
    {
        const std::size_t columns = table.headers.size();
        if (columns == 0)
            return;
        std::vector<PdfFont> fonts(columns, PdfFont::Regular);
        for (std::size_t i = 0; i < columns && i < table.fixedWidth.size(); ++i)
            fonts[i] = table.fixedWidth[i] ? PdfFont::Fixed : PdfFont::Regular;
        // Computed once from all rows, so the parts of a table on different pages line up.
        const std::vector<double> widths = columnWidths(table, fonts);
        const std::vector<PdfFont> headerFonts(columns, PdfFont::Bold);
        const auto header = wrapRow(table.headers, widths, headerFonts);
        const double headerHeight = rowHeight(header);

        double top = 0;
        // Opens the part of the table on the current page and repeats the header. It records where
        // the part begins for closeTable(), and fills the background before the header text, which
        // would otherwise be covered.
        auto startPart = [&] {
            top = m_y;
            m_pdf.fillRect(Left, m_y, Width, headerHeight, HeaderFill);
            m_pdf.line(Left, m_y, Right, m_y, 0.4, RuleColour);
            drawRow(header, widths, headerFonts);
            m_y += headerHeight;
            m_pdf.line(Left, m_y, Right, m_y, 0.4, RuleColour);
        };
        // Header and first row are kept together, so a header is not left alone at the foot of a
        // page.
        const double firstRow = table.rows.empty() ? 0 : rowHeight(wrapRow(table.rows.front(), widths, fonts));
        keep(headerHeight + firstRow);
        startPart();
        for (const auto& row : table.rows) {
            const auto cells = wrapRow(row, widths, fonts);
            const double height = rowHeight(cells);
            // keep() would not do here: the vertical rules have to be closed on the old page
            // before the break, and the header drawn again after it.
            if (m_y + height > Bottom) {
                closeTable(top, widths);
                newPage();
                startPart();
            }
            drawRow(cells, widths, fonts);
            m_y += height;
            m_pdf.line(Left, m_y, Right, m_y, 0.4, RuleColour);
        }
        closeTable(top, widths);
        m_y += 8;
    }

    // The picture as `map --svg` draws it, scaled to the line and, when taller than a page, to the page.
    void picture(const ImageMap& map)
    {
        const ImagePicture layout = layoutPicture(map, 0);
        // The scale below divides by both sizes.
        if (layout.width <= 0 || layout.height <= 0)
            return;
        // The smaller factor keeps the proportions and fits both directions. It also enlarges: a
        // picture half as wide as the line is doubled if the height allows.
        const double scale = std::min(Width / layout.width, (Bottom - Top) / layout.height);
        keep(layout.height * scale);
        const double x0 = Left;
        const double y0 = m_y;
        // x() and y() turn picture pixels into page positions; plain lengths are only multiplied
        // by scale.
        auto x = [&](double px) { return x0 + px * scale; };
        auto y = [&](double px) { return y0 + px * scale; };
        const double font = FontPixels * scale;

        m_pdf.fillRect(x0, y0, layout.width * scale, layout.height * scale, PictureBackground);
        for (const PictureLabel& label : layout.labels) {
            const double left =
                label.alignRight ? x(label.x) - textWidth(label.text, PdfFont::Regular, font) : x(label.x);
            m_pdf.text(left, y(label.y), label.text, PdfFont::Regular, font, PictureTextColour);
        }
        const double cellWidth = CellWidth * scale;
        const double cellHeight = CellHeight * scale;
        for (const PictureCell& cell : layout.cells) {
            const ImageByte& byte = map.bytes[cell.index];
            // Later drawing covers earlier, so the fill comes first, then border, hatching and
            // corner mark, and the letters last.
            m_pdf.fillRect(x(cell.x), y(cell.y), cellWidth, cellHeight, cell.fill);
            m_pdf.strokeRect(x(cell.x), y(cell.y), cellWidth, cellHeight, 0.5, CellBorderColour);
            if (cell.hatched)
                m_pdf.hatchRect(x(cell.x), y(cell.y), cellWidth, cellHeight, 6 * scale, MarkColour);
            if (cell.marked) {
                const double right = x(cell.x + CellWidth);
                m_pdf.fillTriangle(right - MarkSize * scale, y(cell.y), right, y(cell.y), right, y(cell.y + MarkSize),
                                   MarkColour);
            }
            if (cell.poll)
                m_pdf.text(x(cell.x + 3), y(cell.y + FontPixels), PollLetter, PdfFont::Bold, font, cell.text);
            const std::string number = std::to_string(byte.position);
            // Centred by its measured width. Vertically the baseline lies half a font height below
            // the middle of the cell, less one pixel.
            m_pdf.text(x(cell.x + CellWidth / 2.0) - textWidth(number, PdfFont::Regular, font) / 2,
                       y(cell.y + CellHeight / 2.0 + FontPixels / 2.0 - 1), number, PdfFont::Regular, font, cell.text);
        }
        m_y += layout.height * scale + 8;
    }

    const ProjectReport& m_report;
    PdfWriter m_pdf;
    // Distance from the top of the page to the next free space; it grows downwards.
    double m_y = Top;
};

} // namespace

std::string renderReportPdf(const ProjectReport& report)
{
    return PageLayout(report).render();
}

} // namespace velmira
