// The commissioning report of a project: what was configured and which
// images were compiled, as one document for the machine's file.
//
// buildProjectReport() reads the project's documents, its signals file, its
// image maps, the check's findings and the two images in bin, and lays them
// out as sections (ReportDocument.h). The project's texts stay as they are:
// the writers escape them. writeProjectReport() renders the report as HTML or
// PDF, chosen by the file's suffix, and saves it atomically, so a failure
// leaves a file already there untouched.
//
// Errors: a document that cannot be read fails the report with its message
// (file, line, row); a signals file that cannot be read only leaves the
// signals out, as the check's findings say. Nothing is written on failure.
#pragma once

#include "core/base/Error.h"
#include "core/plc/ConnectionSheet.h"
#include "core/report/ReportDocument.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmira {

enum class ReportFormat
{
    Html,
    Pdf,
};

// How a report file is named and offered by the file chooser.
struct ReportFormatInfo
{
    ReportFormat format;
    std::string_view suffix;     // without the dot, e.g. "html"
    std::string_view fileFilter; // e.g. "HTML document (*.html *.htm)"
};

inline constexpr ReportFormatInfo ReportFormats[] = {
    {ReportFormat::Html, "html", "HTML document (*.html *.htm)"},
    {ReportFormat::Pdf, "pdf", "PDF document (*.pdf)"},
};

// The format a file name asks for by its suffix (.html, .htm, .pdf, any letter case); nothing for another.
std::optional<ReportFormat> reportFormatOf(std::string_view path);

// One of the two images in bin, and whether it can be matched to the report.
struct ImageFileStatus
{
    std::string name; // "bin/bank1.bin"
    bool current = false;
    std::uintmax_t size = 0; // when current
    std::string sha256;      // when current
    std::string warning;     // when not: why it cannot be matched to the documents
};

// bank1.bin and bank2.bin of the project: current when the file is there,
// no document is newer and no write of the two was interrupted.
std::vector<ImageFileStatus> readImageFileStatus(const std::string& projectDir);

// The settings of the PLC's generic EtherNet/IP module for the connection
// to the converter, as a table of the report.
ReportTable connectionSheetTable(const ConnectionSheet& sheet);

// The report of the project in `projectDir`, dated `date` (UTC text).
Result<ProjectReport> buildProjectReport(const std::string& projectDir, const std::string& date);

// The report as a file of that format.
std::string renderReport(const ProjectReport& report, ReportFormat format);

// Builds, renders (format by the suffix of `path`) and saves the report of
// the project in `projectDir` to `path` through writeOutputFile().
Status writeProjectReport(const std::string& projectDir, const std::string& path, const std::string& date);

} // namespace velmira
