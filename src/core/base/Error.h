// Error and result types shared by every core unit.
//
// Core functions never throw across their interface: they return Result<T>,
// which holds either the value or an Error whose message is ready to be shown
// to the user as it stands (it names the file and, where known, the row,
// attribute or element and the offending text).
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <utility>

namespace velmira {

struct Error
{
    std::string message;
};

template <typename T> using Result = std::expected<T, Error>;

using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(std::string message)
{
    return std::unexpected(Error{std::move(message)});
}

// The message of a failed status, or nothing when it passed.
inline std::optional<std::string> failureMessage(const Status& status)
{
    if (status)
        return std::nullopt;
    return status.error().message;
}

} // namespace velmira
