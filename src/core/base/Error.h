// Error and result types shared by every core unit.
//
// Core functions never throw across their interface: they return Result<T>,
// which holds either the value or an Error. An Error keeps the place of the
// problem in parts (the file, the line and column of a text file, the row of
// a frame or map, the attribute) beside its text, and message() puts them
// together in one way for every caller, so a report that already names the
// file asks for the message without it instead of cutting it off.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace velmira {

// The members are in the order message() writes them.
struct Error
{
    std::string file{};      // the file's name as the user knows it, or empty
    std::string heading{};   // what went wrong, said before the place ("not a well-formed XML document")
    std::size_t line = 0;    // 1-based line of a text file, 0 when none
    std::size_t column = 0;  // 1-based column on that line, 0 when none
    std::size_t row = 0;     // 1-based row of a frame or map, 0 when none
    std::string attribute{}; // the attribute or element concerned, for callers that point at it;
                             // the text names it in its own words, so message() does not repeat it
    std::string text{};      // what is wrong, ready to be shown
    bool rowInText = false;  // the text names the place in its own words ("Error row 3!! ..."), so message()
                             // leaves the row out; the row is still there for callers that point at it
    std::string hint{};      // advice the text does not give ("write 0x1F0 for a hexadecimal identifier"), or empty

    // "file: heading: line L, column C: row R: text", leaving out the parts that are not set.
    std::string message() const;
    // message() for a report whose heading already names `shownFile`: the file is left out when it is that one.
    std::string messageUnder(std::string_view shownFile) const;
    // message() followed by the hint in parentheses, when there is one: the words the editors and `check` show.
    std::string messageWithHint() const;
};

// A problem that is reported but does not stop the work; it has the same parts.
using Warning = Error;

template <typename T> using Result = std::expected<T, Error>;

using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(std::string text)
{
    return std::unexpected(Error{.text = std::move(text)});
}

inline std::unexpected<Error> fail(Error error)
{
    return std::unexpected(std::move(error));
}

// `error` as a problem of `file`; an error that already names a file keeps its own.
inline Error inFile(Error error, std::string file)
{
    if (error.file.empty())
        error.file = std::move(file);
    return error;
}

// The message of a failed status, or nothing when it passed.
inline std::optional<std::string> failureMessage(const Status& status)
{
    if (status)
        return std::nullopt;
    return status.error().message();
}

} // namespace velmira
