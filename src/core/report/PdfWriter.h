// A small writer of PDF 1.4 files: pages of text in three of the standard
// fonts every PDF reader has (Helvetica, Helvetica-Bold, Courier, so nothing
// is embedded), lines and filled rectangles. Text is written in
// WinAnsiEncoding: searchable and copyable, Latin-1 and the encoding's few
// extra characters as they are, every other character as '?'.
//
// Coordinates are points from the top-left corner of an A4 page, y running
// down, as the report lays out its pages; the writer turns them into PDF's.
// Nothing here fails: finish() returns the whole file.
#pragma once

#include "core/imagemap/ImageMapExport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmira {

inline constexpr double A4Width = 595.28;
inline constexpr double A4Height = 841.89;

enum class PdfFont
{
    Regular, // Helvetica
    Bold,    // Helvetica-Bold
    Fixed,   // Courier
};

// The width of UTF-8 `text` in points, at `size` points, as the font sets it.
double textWidth(std::string_view text, PdfFont font, double size);

// The bytes of UTF-8 `text` in WinAnsiEncoding; '?' for what it cannot show.
std::string winAnsiText(std::string_view text);

class PdfWriter
{
public:
    // Starts a page and makes it the one drawn on.
    void newPage();
    // Draws on an earlier page again (page numbers, from 0).
    void selectPage(std::size_t page);
    std::size_t pageCount() const { return m_pages.size(); }

    // Text with its baseline at y.
    void text(double x, double y, std::string_view text, PdfFont font, double size, Rgb colour = {});
    void line(double x1, double y1, double x2, double y2, double width, Rgb colour);
    void fillRect(double x, double y, double width, double height, Rgb colour);
    void strokeRect(double x, double y, double width, double height, double lineWidth, Rgb colour);
    // A filled triangle.
    void fillTriangle(double x1, double y1, double x2, double y2, double x3, double y3, Rgb colour);
    // Diagonal lines `spacing` apart across the rectangle, clipped to it.
    void hatchRect(double x, double y, double width, double height, double spacing, Rgb colour);

    // The file: the document's title and its date ("2027-01-04T11:00:00Z") go into its information.
    std::string finish(std::string_view title, std::string_view producer, std::string_view date) const;

private:
    // A page's content stream and the colours it has set last, so each is set only when it changes.
    struct Page
    {
        std::string content;
        Rgb fill{};
        Rgb stroke{};
        double lineWidth = 1;
    };

    void setFill(Rgb colour);
    void setStroke(Rgb colour, double width);

    std::vector<Page> m_pages;
    std::size_t m_current = 0;
};

} // namespace velmira
