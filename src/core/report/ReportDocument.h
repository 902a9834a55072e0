// A commissioning report as a document: sections of headings, paragraphs,
// tables and the image map picture, independent of the file it is written
// to. buildProjectReport() (ProjectReport.h) fills it from a project; the HTML
// and PDF writers (ReportHtml.h, ReportPdf.h) walk the same blocks, so both
// files carry the same content.
//
// Texts are UTF-8 as the project holds them; each writer escapes or encodes
// them for its file. Nothing here reads, writes or fails.
#pragma once

#include "core/imagemap/ImageMap.h"

#include <string>
#include <variant>
#include <vector>

namespace velmira {

// A heading inside a section.
struct ReportHeading
{
    std::string text;
};

// A paragraph; a warning is shown as one ("Warning: ..." and marked).
struct ReportParagraph
{
    std::string text;
    bool warning = false;
};

// A table with a header row that repeats on every page it runs over.
struct ReportTable
{
    std::vector<std::string> headers;
    std::vector<std::vector<std::string>> rows; // each as many cells as headers
    // Columns set in a fixed-width font (identifiers, digests); the others in the body font.
    std::vector<bool> fixedWidth;
};

// The picture of one image of the project's image maps (ProjectReport::maps).
struct ReportPicture
{
    std::size_t map = 0;
};

using ReportBlock = std::variant<ReportHeading, ReportParagraph, ReportTable, ReportPicture>;

// A section starts on a page of its own.
struct ReportSection
{
    std::string title;
    std::vector<ReportBlock> blocks;
};

struct ProjectReport
{
    std::string title;       // "Commissioning report: Line1"
    std::string projectName; // the project's folder name
    std::string date;        // UTC, "2027-01-04T11:00:00Z"
    std::string version;     // of the program that wrote the report
    std::vector<ReportSection> sections;
    std::vector<ImageMap> maps; // input image, then output image, as the device is compiled
};

} // namespace velmira
