// The report as one HTML file: no external resources (the image map picture
// is inline SVG), laid out for A4 print with each section on a page of its
// own and table headers repeated on every page. Every text of the project is
// escaped. Nothing here fails.
#pragma once

#include "core/report/ReportDocument.h"

#include <string>
#include <string_view>

namespace velmira {

// `text` for HTML text and attribute values: & < > " ' escaped, and each byte
// that is not valid UTF-8 and each control character replaced by U+FFFD.
std::string escapeHtml(std::string_view text);

std::string renderReportHtml(const ProjectReport& report);

} // namespace velmira
