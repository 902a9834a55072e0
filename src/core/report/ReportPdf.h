// The report as a PDF file for A4 (PdfWriter.h): each section on a page of
// its own, tables with ruled lines whose header row repeats on every page,
// cells wrapped to their column, the image map drawn as vector rectangles,
// and the report's title and the page number at the foot of every page.
// The text is searchable and copyable. Nothing here fails.
#pragma once

#include "core/report/ReportDocument.h"

#include <string>

namespace velmira {

std::string renderReportPdf(const ProjectReport& report);

} // namespace velmira
