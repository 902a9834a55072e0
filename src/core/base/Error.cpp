/*
 * Builds the one-line text of an Error from the parts that are set. The three public methods all
 * go through format(), which joins the parts with ": ", so they differ only in whether the file is
 * named and the hint added.
 */
#include "core/base/Error.h"

namespace velmira {

namespace {

std::string format(const Error& error, bool withFile)
{
    std::string out;
    auto part = [&out](std::string_view text) {
        if (!out.empty())
            out += ": ";
        out += text;
    };
    if (withFile && !error.file.empty())
        part(error.file);
    if (!error.heading.empty())
        part(error.heading);
    if (error.line > 0) {
        std::string place = "line " + std::to_string(error.line);
        if (error.column > 0)
            place += ", column " + std::to_string(error.column);
        part(place);
    }
    if (error.row > 0 && !error.rowInText)
        part("row " + std::to_string(error.row));
    if (!error.text.empty())
        part(error.text);
    return out;
}

} // namespace

std::string Error::message() const
{
    return format(*this, true);
}

std::string Error::messageUnder(std::string_view shownFile) const
{
    return format(*this, file != shownFile);
}

std::string Error::messageWithHint() const
{
    if (hint.empty())
        return message();
    std::string shown = message();
    // With no message at all the hint stands alone, without a leading space.
    if (!shown.empty() && shown.back() != ' ')
        shown += ' ';
    return shown + "(" + hint + ")";
}

} // namespace velmira
