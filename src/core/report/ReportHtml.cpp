/*
 * Turns a ProjectReport into one HTML string, built front to back in a single buffer.
 * renderReportHtml() writes the head with the style sheet, then visits the blocks of each section
 * in order and hands tables and pictures to their own helpers. Report texts pass through
 * escapeHtml() on the way in, while the style sheet and the drawn SVG are appended as they are.
 */
#include "core/report/ReportHtml.h"

#include "core/exchange/TextEncoding.h"
#include "core/imagemap/ImageMapExport.h"

#include <array>
#include <type_traits>

namespace velmira {

namespace {

// The section + section rule breaks only before a second or later section, so the first stays on
// the page with the title. The print rule has to come after the plain section rule: both have
// equal specificity, so order decides.
constexpr std::string_view Style = R"(
@page { size: A4; margin: 15mm 14mm 18mm 14mm; }
body { font-family: "Helvetica Neue", Helvetica, Arial, sans-serif; font-size: 10pt; color: #222; margin: 0 auto; max-width: 190mm; }
h1 { font-size: 18pt; margin: 0 0 6pt 0; }
h2 { font-size: 14pt; margin: 0 0 6pt 0; border-bottom: 1px solid #999; }
h3 { font-size: 11pt; margin: 12pt 0 4pt 0; }
p { margin: 3pt 0; }
p.warning { color: #a30000; font-weight: bold; }
section + section { break-before: page; page-break-before: always; }
section { margin-top: 18pt; }
table { border-collapse: collapse; width: 100%; margin: 4pt 0 8pt 0; font-size: 8pt; }
thead { display: table-header-group; }
tr { break-inside: avoid; page-break-inside: avoid; }
th, td { border: 0.5pt solid #888; padding: 1.5pt 3pt; text-align: left; vertical-align: top; }
th { background: #e8e8e8; }
td.fixed { font-family: "DejaVu Sans Mono", Courier, monospace; word-break: break-all; }
figure { margin: 4pt 0; break-inside: avoid; page-break-inside: avoid; }
figure svg { max-width: 100%; height: auto; }
@media print { section { margin-top: 0; } }
)";

void appendEscaped(std::string& html, std::string_view text)
{
    html += escapeHtml(text);
}

void appendTable(std::string& html, const ReportTable& table)
{
    html += "<table>\n<thead><tr>";
    for (const std::string& header : table.headers) {
        html += "<th>";
        appendEscaped(html, header);
        html += "</th>";
    }
    html += "</tr></thead>\n<tbody>\n";
    for (const std::vector<std::string>& row : table.rows) {
        html += "<tr>";
        for (std::size_t i = 0; i < row.size(); ++i) {
            // A fixedWidth list shorter than the row leaves the remaining cells in the body font.
            // The size test has to come first, since indexing past the end is undefined.
            html += i < table.fixedWidth.size() && table.fixedWidth[i] ? "<td class=\"fixed\">" : "<td>";
            appendEscaped(html, row[i]);
            html += "</td>";
        }
        html += "</tr>\n";
    }
    html += "</tbody>\n</table>\n";
}

// The picture of `map` as `map --svg` draws it, without the XML declaration, which HTML does not take.
void appendPicture(std::string& html, const ImageMap& map)
{
    const std::array<const ImageMap*, 1> maps{&map};
    std::string svg = renderSvg(maps);
    if (svg.starts_with("<?xml")) {
        const std::size_t end = svg.find("?>");
        // An end mark found at 19 removes 21 characters, the mark included; without one the count
        // is 0 and the text stays whole.
        svg.erase(0, end == std::string::npos ? 0 : end + 2);
    }
    // Each picture defines its hatching; one HTML document needs one name per picture.
    const std::string hatch = "hatch-" + std::string(map.side->imageName);
    // The definition and its references have to change together, or hatched cells would point at a
    // name that is gone. With an imageName of x, hatch becomes hatch-x in both forms; the first
    // letter tells which form is being replaced.
    for (const std::string_view name : {std::string_view("id=\"hatch\""), std::string_view("url(#hatch)")}) {
        const std::string renamed = name.front() == 'i' ? "id=\"" + hatch + "\"" : "url(#" + hatch + ")";
        for (std::size_t at = svg.find(name); at != std::string::npos; at = svg.find(name, at + renamed.size()))
            svg.replace(at, name.size(), renamed);
    }
    html += "<figure>";
    html += svg;
    html += "</figure>\n";
}

} // namespace

std::string escapeHtml(std::string_view text)
{
    // Replacement comes first, so the loop sees valid UTF-8. The five escaped characters are ASCII
    // and never occur inside a longer sequence, so going byte by byte is enough. Escaping a text
    // twice would escape its ampersands again.
    const std::string clean = exportableText(text);
    std::string html;
    html.reserve(clean.size());
    for (char c : clean) {
        switch (c) {
        case '&':
            html += "&amp;";
            break;
        case '<':
            html += "&lt;";
            break;
        case '>':
            html += "&gt;";
            break;
        case '"':
            html += "&quot;";
            break;
        case '\'':
            html += "&#39;";
            break;
        default:
            html += c;
        }
    }
    return html;
}

std::string renderReportHtml(const ProjectReport& report)
{
    std::string html;
    html.reserve(64 * 1024);
    html += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
    appendEscaped(html, report.title);
    html += "</title>\n<meta name=\"generator\" content=\"velmira ";
    appendEscaped(html, report.version);
    html += "\">\n<style>";
    // Not escaped: entities are not decoded inside a style element, so escaped quotes would break
    // the font names.
    html += Style;
    html += "</style>\n</head>\n<body>\n<h1>";
    appendEscaped(html, report.title);
    html += "</h1>\n";
    for (const ReportSection& section : report.sections) {
        html += "<section>\n<h2>";
        appendEscaped(html, section.title);
        html += "</h2>\n";
        for (const ReportBlock& block : section.blocks) {
            std::visit(
                [&](const auto& item) {
                    using Item = std::decay_t<decltype(item)>;
                    if constexpr (std::is_same_v<Item, ReportHeading>) {
                        html += "<h3>";
                        appendEscaped(html, item.text);
                        html += "</h3>\n";
                    } else if constexpr (std::is_same_v<Item, ReportParagraph>) {
                        html += item.warning ? "<p class=\"warning\">Warning: " : "<p>";
                        appendEscaped(html, item.text);
                        html += "</p>\n";
                    } else if constexpr (std::is_same_v<Item, ReportTable>) {
                        appendTable(html, item);
                    } else if (item.map < report.maps.size()) {
                        // Only ReportPicture gets this far; an index past the maps adds nothing to
                        // the file.
                        appendPicture(html, report.maps[item.map]);
                    }
                },
                block);
        }
        html += "</section>\n";
    }
    html += "</body>\n</html>\n";
    return html;
}

} // namespace velmira
