/*
 * Turns drawing calls into PDF operators and joins the pages into one file. Text goes from UTF-8
 * through forEachCode to WinAnsi bytes, the same path for measuring and drawing, so a replaced
 * character is measured as the '?' that is drawn. Each drawing method sets the colour, then
 * appends its operators to the content of the current page, which also remembers the colours and
 * line width last written. A page must be started before anything is drawn, since the methods
 * return without effect while there is none. finish() changes no page: it numbers the objects,
 * notes where each begins and ends with the table of those positions.
 */
#include "core/report/PdfWriter.h"

#include "core/base/Utf8.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <optional>

namespace velmira {

namespace {

// Advance widths in thousandths of the font size, by WinAnsi code from 32 to 255 (0 where the code has no glyph).
constexpr std::array<std::uint16_t, 224> HelveticaWidths{
    // 32 to 127
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278, 556, 556, 556, 556, 556, 556, 556,
    556, 556, 556, 278, 278, 584, 584, 584, 556, 1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833,
    722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556, 333, 556, 556, 500, 556,
    556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556, 556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334,
    260, 334, 584, 0,
    // 128 to 159
    556, 0, 222, 556, 333, 1000, 556, 556, 333, 1000, 667, 333, 1000, 0, 611, 0, 0, 222, 222, 333, 333, 350, 556, 1000,
    333, 1000, 500, 333, 944, 0, 500, 667,
    // 160 to 255
    278, 333, 556, 556, 556, 556, 260, 556, 333, 737, 370, 556, 584, 333, 737, 333, 400, 584, 333, 333, 333, 556, 537,
    278, 333, 333, 365, 556, 834, 834, 834, 611, 667, 667, 667, 667, 667, 667, 1000, 722, 667, 667, 667, 667, 278, 278,
    278, 278, 722, 722, 778, 778, 778, 778, 778, 584, 778, 722, 722, 722, 722, 667, 667, 611, 556, 556, 556, 556, 556,
    556, 889, 500, 556, 556, 556, 556, 278, 278, 278, 278, 556, 556, 556, 556, 556, 556, 556, 584, 611, 556, 556, 556,
    556, 500, 556, 500};

// Indexed by code - 32 like the table above: 'A' (65) is entry 33, 722 here against 667 in the
// regular font.
constexpr std::array<std::uint16_t, 224> HelveticaBoldWidths{
    // 32 to 127
    278, 333, 474, 556, 556, 889, 722, 238, 333, 333, 389, 584, 278, 333, 278, 278, 556, 556, 556, 556, 556, 556, 556,
    556, 556, 556, 333, 333, 584, 584, 584, 611, 975, 722, 722, 722, 722, 667, 611, 778, 722, 278, 556, 722, 611, 833,
    722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 333, 278, 333, 584, 556, 333, 556, 611, 556, 611,
    556, 333, 611, 611, 278, 278, 556, 278, 889, 611, 611, 611, 611, 389, 556, 333, 611, 556, 778, 556, 556, 500, 389,
    280, 389, 584, 0,
    // 128 to 159
    556, 0, 278, 556, 500, 1000, 556, 556, 333, 1000, 667, 333, 1000, 0, 611, 0, 0, 278, 278, 500, 500, 350, 556, 1000,
    333, 1000, 556, 333, 944, 0, 500, 667,
    // 160 to 255
    278, 333, 556, 556, 556, 556, 280, 556, 333, 737, 370, 556, 584, 333, 737, 333, 400, 584, 333, 333, 333, 611, 556,
    278, 333, 333, 365, 556, 834, 834, 834, 611, 722, 722, 722, 722, 722, 722, 1000, 722, 667, 667, 667, 667, 278, 278,
    278, 278, 722, 722, 778, 778, 778, 778, 778, 584, 778, 722, 722, 722, 722, 667, 667, 611, 556, 556, 556, 556, 556,
    556, 889, 556, 556, 556, 556, 556, 278, 278, 278, 278, 611, 611, 611, 611, 611, 611, 611, 584, 611, 611, 611, 611,
    611, 556, 611, 556};

// The characters of WinAnsi's codes 128 to 159 (0 where the code is unused).
constexpr std::array<char32_t, 32> WinAnsiExtras{0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                                 0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Codes 32 to 126 and 160 to 255 equal their Unicode values, so they pass straight through. The
// range between is looked up, and what is left, control characters and line breaks included,
// becomes '?'.
unsigned char winAnsiCode(char32_t c)
{
    if ((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF))
        return static_cast<unsigned char>(c);
    for (std::size_t i = 0; i < WinAnsiExtras.size(); ++i) {
        // The test for 0 keeps U+0000 from matching an unused code. U+2014 is found at index 23
        // and gives 0x80 + 23 = 0x97.
        if (WinAnsiExtras[i] != 0 && WinAnsiExtras[i] == c)
            return static_cast<unsigned char>(0x80 + i);
    }
    return '?';
}

// Calls `each` with the WinAnsi code of every character of UTF-8 `text`.
template <typename Each> void forEachCode(std::string_view text, Each each)
{
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Character character = decodeUtf8(text, at);
        // A length of 0 gives one '?' and a step of one byte, so the loop moves on and ends
        // whatever the input holds.
        each(character.length == 0 ? static_cast<unsigned char>('?') : winAnsiCode(character.codePoint));
        at += character.length == 0 ? 1 : character.length;
    }
}

// Writes at most two decimals and no exponent, which PDF numbers do not allow. to_chars also
// ignores the locale, so the decimal sign stays a point.
void appendNumber(std::string& out, double value)
{
    char text[32];
    auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    // A value too long for the buffer is written as 0, so the operator that follows still has all
    // its operands.
    if (error != std::errc{}) {
        out += '0';
        return;
    }
    // "12.50" -> "12.5", "3.00" -> "3".
    while (end > text && end[-1] == '0')
        --end;
    if (end > text && end[-1] == '.')
        --end;
    if (end == text || (end - text == 1 && text[0] == '-'))
        out += '0';
    else
        out.append(text, end);
}

// The space after each number lets callers append the operator's name directly.
void appendNumbers(std::string& out, std::initializer_list<double> values)
{
    for (double value : values) {
        appendNumber(out, value);
        out += ' ';
    }
}

// PDF takes colour parts from 0 to 1: 128 becomes 128 / 255 = 0.50196, written as "0.5".
void appendColour(std::string& out, Rgb colour)
{
    appendNumbers(out, {colour.r / 255.0, colour.g / 255.0, colour.b / 255.0});
}

// A literal string of WinAnsi bytes: parentheses and backslashes escaped, bytes above 126 as octal.
void appendPdfString(std::string& out, std::string_view bytes)
{
    out += '(';
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte > 0x7E) {
            char octal[8];
            // The code always has three digits, so a digit that follows in the text is not read as
            // part of it: byte 0xE9 becomes \351.
            std::snprintf(octal, sizeof octal, "\\%03o", byte);
            out += octal;
        } else {
            out += c;
        }
    }
    out += ')';
}

// The names must agree with the /Resources that finish() gives each page, where F1, F2 and F3 are
// objects 3, 4 and 5.
const char* fontResource(PdfFont font)
{
    switch (font) {
    case PdfFont::Bold:
        return "/F2 ";
    case PdfFont::Fixed:
        return "/F3 ";
    case PdfFont::Regular:
        break;
    }
    return "/F1 ";
}

// PDF's y runs up from the bottom of the page.
double pdfY(double y)
{
    return A4Height - y;
}

} // namespace

// Adds whole thousandths and scales once at the end: "AB" in the regular font at 10 points is (667
// + 667) * 10 / 1000 = 13.34 points. Every Courier character is 600 wide.
double textWidth(std::string_view text, PdfFont font, double size)
{
    long units = 0;
    forEachCode(text, [&](unsigned char code) {
        if (font == PdfFont::Fixed)
            units += 600;
        else if (code >= 32)
            units += (font == PdfFont::Bold ? HelveticaBoldWidths : HelveticaWidths)[code - 32];
    });
    return static_cast<double>(units) * size / 1000.0;
}

std::string winAnsiText(std::string_view text)
{
    std::string bytes;
    // The UTF-8 size is an upper bound, as each character or undecodable byte gives a single
    // WinAnsi byte.
    bytes.reserve(text.size());
    forEachCode(text, [&](unsigned char code) { bytes += static_cast<char>(code); });
    return bytes;
}

// The new Page starts with its own remembered state, because a content stream takes over nothing
// from the page before it; the line width of 1 is PDF's initial one.
void PdfWriter::newPage()
{
    m_pages.emplace_back();
    m_current = m_pages.size() - 1;
}

// A page number out of range leaves the current page as it is. Later drawing is appended, so it
// lies over what the page already shows.
void PdfWriter::selectPage(std::size_t page)
{
    if (page < m_pages.size())
        m_current = page;
}

// Needs at least one page; the drawing methods check that before they call it.
void PdfWriter::setFill(Rgb colour)
{
    Page& page = m_pages[m_current];
    if (page.fill == colour)
        return;
    page.fill = colour;
    appendColour(page.content, colour);
    page.content += "rg\n";
}

// Colour and width are compared separately, so a change of one does not write the other again.
// Callers set both before they start a path, as PDF allows no such operators between building a
// path and painting it.
void PdfWriter::setStroke(Rgb colour, double width)
{
    Page& page = m_pages[m_current];
    if (page.stroke != colour) {
        page.stroke = colour;
        appendColour(page.content, colour);
        page.content += "RG\n";
    }
    if (page.lineWidth != width) {
        page.lineWidth = width;
        appendNumber(page.content, width);
        page.content += " w\n";
    }
}

void PdfWriter::text(double x, double y, std::string_view text, PdfFont font, double size, Rgb colour)
{
    if (m_pages.empty() || text.empty())
        return;
    setFill(colour);
    std::string& out = m_pages[m_current].content;
    out += "BT ";
    out += fontResource(font);
    appendNumber(out, size);
    out += " Tf ";
    // BT resets the text position, so Td's offset counts from the page's origin and one text does
    // not shift the next.
    appendNumbers(out, {x, pdfY(y)});
    out += "Td ";
    appendPdfString(out, winAnsiText(text));
    out += " Tj ET\n";
}

void PdfWriter::line(double x1, double y1, double x2, double y2, double width, Rgb colour)
{
    if (m_pages.empty())
        return;
    setStroke(colour, width);
    std::string& out = m_pages[m_current].content;
    appendNumbers(out, {x1, pdfY(y1)});
    out += "m ";
    appendNumbers(out, {x2, pdfY(y2)});
    out += "l S\n";
}

void PdfWriter::fillRect(double x, double y, double width, double height, Rgb colour)
{
    if (m_pages.empty())
        return;
    setFill(colour);
    std::string& out = m_pages[m_current].content;
    // PDF's rectangle starts at its lower left corner, hence y + height: y = 100 and height = 50
    // give 841.89 - 150 = 691.89.
    appendNumbers(out, {x, pdfY(y + height), width, height});
    out += "re f\n";
}

// The stroke is centred on the edge, so half of lineWidth falls outside the rectangle.
void PdfWriter::strokeRect(double x, double y, double width, double height, double lineWidth, Rgb colour)
{
    if (m_pages.empty())
        return;
    setStroke(colour, lineWidth);
    std::string& out = m_pages[m_current].content;
    appendNumbers(out, {x, pdfY(y + height), width, height});
    out += "re S\n";
}

void PdfWriter::fillTriangle(double x1, double y1, double x2, double y2, double x3, double y3, Rgb colour)
{
    if (m_pages.empty())
        return;
    setFill(colour);
    std::string& out = m_pages[m_current].content;
    appendNumbers(out, {x1, pdfY(y1)});
    out += "m ";
    appendNumbers(out, {x2, pdfY(y2)});
    out += "l ";
    appendNumbers(out, {x3, pdfY(y3)});
    out += "l h f\n";
}

void PdfWriter::hatchRect(double x, double y, double width, double height, double spacing, Rgb colour)
{
    // A spacing of 0 or less would keep the loop below from ending.
    if (m_pages.empty() || spacing <= 0)
        return;
    Page& page = m_pages[m_current];
    // The clip lives inside q ... Q, which also restores the colours; they are set again after it.
    page.content += "q ";
    appendNumbers(page.content, {x, pdfY(y + height), width, height});
    // W takes the rectangle as the clip and n ends the path without painting it.
    page.content += "re W n\n";
    const Rgb fill = page.fill;
    const Rgb stroke = page.stroke;
    const double lineWidth = page.lineWidth;
    setStroke(colour, 0.5);
    // Each line falls from the top edge to the left at 45 degrees, with the spacing measured along
    // that edge. For width 20, height 10 and spacing 10, d is 10 and 20: the lines run from x + 10
    // to x and from x + 20 to x + 10. For other sizes the ends may lie outside, where the clip
    // cuts them.
    for (double d = spacing; d < width + height; d += spacing) {
        appendNumbers(page.content, {x + d, pdfY(y)});
        page.content += "m ";
        appendNumbers(page.content, {x + d - height, pdfY(y + height)});
        page.content += "l\n";
    }
    page.content += "S Q\n";
    // Without this the page would still remember the hatch's colour and width, and the next stroke
    // using them would leave out its operators and be drawn with the older ones.
    page.fill = fill;
    page.stroke = stroke;
    page.lineWidth = lineWidth;
}

// Object numbers are fixed: 1 catalog, 2 page tree, 3 to 5 fonts, 6 information, then two for each
// page. References can therefore be written before the objects they point to.
std::string PdfWriter::finish(std::string_view title, std::string_view producer, std::string_view date) const
{
    std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets; // of objects 1, 2, ...
    auto begin = [&](std::size_t number) {
        offsets.resize(std::max(offsets.size(), number));
        // Must be noted before the object's header is appended, since the table at the end points
        // at the header's first digit.
        offsets[number - 1] = pdf.size();
        pdf += std::to_string(number) + " 0 obj\n";
    };
    // Without any page the file still gets one, left blank.
    const std::size_t pages = std::max<std::size_t>(m_pages.size(), 1);
    constexpr std::size_t FirstPage = 7; // each page is an object and its content stream after it

    begin(1);
    pdf += "<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    begin(2);
    pdf += "<< /Type /Pages /Count " + std::to_string(pages) + " /Kids [";
    for (std::size_t i = 0; i < pages; ++i)
        pdf += std::to_string(FirstPage + 2 * i) + " 0 R ";
    pdf += "] >>\nendobj\n";
    const std::array<const char*, 3> fonts{"Helvetica", "Helvetica-Bold", "Courier"};
    for (std::size_t i = 0; i < fonts.size(); ++i) {
        begin(3 + i);
        pdf += std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") + fonts[i] +
               " /Encoding /WinAnsiEncoding >>\nendobj\n";
    }
    begin(6);
    std::string stamp = "D:";
    for (char c : date) {
        if (c >= '0' && c <= '9')
            stamp += c;
    }
    pdf += "<< /Title ";
    appendPdfString(pdf, winAnsiText(title));
    pdf += " /Producer ";
    appendPdfString(pdf, winAnsiText(producer));
    // "D:" and 14 digits make 16: "2027-01-04T11:00:00Z" gives D:20270104110000, and the Z marks
    // it as UTC. A date with another number of digits is left out.
    if (stamp.size() == 16) {
        pdf += " /CreationDate ";
        appendPdfString(pdf, stamp + "Z");
    }
    pdf += " >>\nendobj\n";

    for (std::size_t i = 0; i < pages; ++i) {
        const std::size_t number = FirstPage + 2 * i;
        begin(number);
        pdf += "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ";
        appendNumbers(pdf, {A4Width, A4Height});
        pdf += "] /Resources << /Font << /F1 3 0 R /F2 4 0 R /F3 5 0 R >> >> /Contents " + std::to_string(number + 1) +
               " 0 R >>\nendobj\n";
        const std::string empty;
        const std::string& content = i < m_pages.size() ? m_pages[i].content : empty;
        begin(number + 1);
        // The length covers the content alone, not the line break before endstream.
        pdf += "<< /Length " + std::to_string(content.size()) + " >>\nstream\n";
        pdf += content;
        pdf += "\nendstream\nendobj\n";
    }

    const std::size_t xref = pdf.size();
    // Object 0, the head of the free list, has no offset of its own, hence the size + 1 here and
    // in the trailer.
    pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char entry[24];
        // Every entry must be exactly 20 bytes, the space before the line break included, because
        // readers find an entry by multiplying.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R /Info 6 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace velmira
