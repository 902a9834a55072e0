// The commissioning report of a project whose five documents and signals file
// are cut from one input, rendered as HTML and as PDF.
//
// HTML: every '<' opens one of the elements the report writes, so no text of
// the project reaches the page unescaped. PDF: the cross-reference table
// starts where startxref says, each of its offsets points at "N 0 obj" for
// its own N, and each stream holds as many bytes as its /Length says.
#include "FuzzSupport.h"
#include "core/report/ProjectReport.h"

#include <array>
#include <charconv>

namespace {

using velmira::fuzz::require;

constexpr std::array<std::string_view, 6> Documents{"Receive_Frame.xml", "Receive_Info.xml", "Send_Frame.xml",
                                                    "Send_Info.xml",     "pargen.xml",       "signals.dbc"};

// The elements of the page and of its inline picture.
constexpr std::array<std::string_view, 28> Elements{"!DOCTYPE", "html", "head", "meta",    "title",  "style", "body",
                                                    "section",  "h1",   "h2",   "h3",      "p",      "table", "thead",
                                                    "tbody",    "tr",   "th",   "td",      "figure", "svg",   "defs",
                                                    "g",        "line", "path", "pattern", "rect",   "text",  "br"};

bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '!' || c == '-';
}

void checkHtml(std::string_view html)
{
    for (std::size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at + 1)) {
        std::size_t begin = at + 1;
        if (begin < html.size() && html[begin] == '/')
            ++begin;
        std::size_t end = begin;
        while (end < html.size() && isNameChar(html[end]))
            ++end;
        const std::string_view name = html.substr(begin, end - begin);
        const bool known = std::ranges::find(Elements, name) != Elements.end();
        const bool closed =
            end < html.size() && (html[end] == ' ' || html[end] == '>' || html[end] == '/' || html[end] == '\n');
        require(known && closed, "every '<' of the page opens one of its elements", std::string(html.substr(at, 40)));
    }
}

std::size_t numberAt(std::string_view text, std::size_t at)
{
    std::size_t value = 0;
    const auto [end, error] =
        std::from_chars(text.data() + std::min(at, text.size()), text.data() + text.size(), value);
    require(error == std::errc{}, "a number stands where the file says");
    return value;
}

bool startsAt(std::string_view text, std::size_t at, std::string_view what)
{
    return at <= text.size() && text.substr(at).starts_with(what);
}

void checkPdf(std::string_view pdf)
{
    require(pdf.starts_with("%PDF-1.4\n") && pdf.ends_with("\n%%EOF\n"), "the PDF has its header and its end");
    const std::size_t startxref = pdf.rfind("startxref\n");
    require(startxref != std::string_view::npos, "the PDF has startxref");
    const std::size_t xref = numberAt(pdf, startxref + 10);
    require(startsAt(pdf, xref, "xref\n0 "), "startxref points at the table");
    const std::size_t count = numberAt(pdf, xref + 7);
    std::size_t entry = pdf.find('\n', xref + 7) + 1;
    require(startsAt(pdf, entry, "0000000000 65535 f \n"), "the table starts with the free entry");
    for (std::size_t number = 1; number < count; ++number) {
        entry += 20;
        const std::size_t offset = numberAt(pdf, entry);
        require(startsAt(pdf, entry + 10, " 00000 n \n"), "a table entry is 20 bytes");
        const std::string object = std::to_string(number) + " 0 obj\n";
        require(offset < xref && startsAt(pdf, offset, object), "an offset points at its object", object);
        // A content stream's object is its dictionary with the length alone, then the bytes.
        const std::size_t body = offset + object.size();
        if (startsAt(pdf, body, "<< /Length ")) {
            const std::size_t length = numberAt(pdf, body + 11);
            const std::size_t stream = pdf.find(" >>\nstream\n", body);
            require(stream != std::string_view::npos, "a /Length belongs to a stream");
            require(startsAt(pdf, stream + 11 + length, "\nendstream\nendobj\n"),
                    "a stream holds as many bytes as its /Length");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto parts = velmira::fuzz::splitInput(velmira::fuzz::asText(data, size), Documents.size());
    const auto& scratch = velmira::fuzz::ScratchFolder::instance();
    for (std::size_t i = 0; i < Documents.size(); ++i)
        scratch.place(Documents[i], parts[i]);

    auto report = velmira::buildProjectReport(scratch.path().string(), "2027-01-04T12:00:00Z");
    if (!report) {
        require(!report.error().message().empty(), "a report that cannot be built says why");
        return 0;
    }
    checkHtml(velmira::renderReport(*report, velmira::ReportFormat::Html));
    checkPdf(velmira::renderReport(*report, velmira::ReportFormat::Pdf));
    return 0;
}
