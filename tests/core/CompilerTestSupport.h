// Helpers shared by the image compiler tests: a temporary project folder,
// documents written the way the editors write them, and byte comparisons that
// name the first differing offset.
#pragma once

#include "CoreTestSupport.h"
#include "core/base/Workspace.h"
#include "core/documents/XmlDocument.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace velmira::testing {

namespace fs = std::filesystem;

// A temporary project folder with the workspace pointing at it.
class TempProject : public test::TempFolder
{
public:
    // The project directory is set before setDocumentPaths(), which takes no argument and so can
    // only work from what the workspace already holds.
    TempProject()
    {
        workspace.projectDir = path().string();
        workspace.setDocumentPaths();
    }

    // Only forms the path; the folder is not created here.
    fs::path bin() const { return path() / "bin"; }

    // Names are files directly in the project folder, and an existing file of the same name is
    // replaced.
    void writeAll(const std::map<std::string, std::string>& files) const
    {
        for (const auto& [name, bytes] : files)
            write(name, bytes);
    }

    Workspace workspace;
};

// A file that cannot be read gives an empty string, so a test that expects an empty file should
// check separately that it exists.
inline std::string readBytes(const fs::path& path)
{
    return test::readFile(path);
}

// Copies by explicit length, so zero bytes inside an image do not cut the string short.
inline std::string asString(std::span<const std::uint8_t> bytes)
{
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// "81 01 00 00" -> bytes; blanks and line breaks are ignored.
inline std::string fromHex(std::string_view text)
{
    // Digits are paired across blanks, so "8 1" is the single byte 0x81. A lone last digit is
    // dropped, and std::stoi throws when a pair does not start with a hex digit.
    std::string bytes;
    std::string digits;
    for (char c : text) {
        if (c == ' ' || c == '\n')
            continue;
        digits += c;
        if (digits.size() == 2) {
            bytes += static_cast<char>(std::stoi(digits, nullptr, 16));
            digits.clear();
        }
    }
    return bytes;
}

// Empty when equal, else where and how the two differ.
inline std::string firstDifference(std::string_view actual, std::string_view expected)
{
    const std::size_t common = std::min(actual.size(), expected.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (actual[i] != expected[i]) {
            char text[96];
            // Without the casts a negative char would be widened and printed as FFFFFFFF instead
            // of FF.
            std::snprintf(text, sizeof text, "first difference at offset 0x%zX: got %02X, expected %02X", i,
                          static_cast<unsigned char>(actual[i]), static_cast<unsigned char>(expected[i]));
            return text;
        }
    }
    // Reached only when the shared length is equal, so one text is the beginning of the other.
    if (actual.size() != expected.size())
        return "sizes differ: got " + std::to_string(actual.size()) + " bytes, expected " +
               std::to_string(expected.size());
    return {};
}

using Row = RowAttributes;

// All values are texts, so a test can also pass something that is not a number.
inline Row receivedRow(std::string cobId, std::string type, std::string dimension, std::string timeOut)
{
    return {{"Cob_Id", std::move(cobId)},
            {"Type", std::move(type)},
            {"Dimension", std::move(dimension)},
            {"TimeOut", std::move(timeOut)},
            {"Mnemonic", "m"}};
}

// Has Send_Type and Timer_Send where a received row has TimeOut.
inline Row sentRow(std::string cobId, std::string type, std::string dimension, std::string sendType,
                   std::string timerSend)
{
    return {{"Cob_Id", std::move(cobId)},         {"Type", std::move(type)},
            {"Dimension", std::move(dimension)},  {"Send_Type", std::move(sendType)},
            {"Timer_Send", std::move(timerSend)}, {"Mnemonic", "m"}};
}

// B1, B2, ... in order for as many texts as given.
inline Row infoRow(const std::vector<std::string>& positions)
{
    Row row;
    // Names count from 1 while the index counts from 0: {"5", "9"} becomes B1=5 and B2=9.
    for (std::size_t n = 0; n < positions.size(); ++n)
        row.emplace_back("B" + std::to_string(n + 1), positions[n]);
    return row;
}

inline std::string receiveFrames(const std::vector<Row>& rows)
{
    return renderRowDocument("EtherNetIP_to_Receive_CAN", "Receive_Frames", rows);
}
inline std::string sendFrames(const std::vector<Row>& rows)
{
    return renderRowDocument("EtherNetIP_to_Send_CAN", "Send_Frames", rows);
}
// The byte maps pass no list element name, unlike the frame documents above.
inline std::string receiveInfo(const std::vector<Row>& rows)
{
    return renderRowDocument("Receive_Frames_Info", std::nullopt, rows);
}
inline std::string sendInfo(const std::vector<Row>& rows)
{
    return renderRowDocument("Send_Frames_Info", std::nullopt, rows);
}
// Each pair becomes an element with that name and text; markup in the text is escaped, so it does
// not become a child element.
inline std::string settingsDocument(const std::vector<NamedText>& values)
{
    return renderValueDocument("Par_Gen", values);
}

// Texts for a row's Type: standard CAN identifiers have 11 bits, up to 0x7FF, and extended ones 29
// bits, up to 0x1FFFFFFF.
inline constexpr const char* Std = "2.0A (11 bits)";
inline constexpr const char* Ext = "2.0B (29 bits)";

} // namespace velmira::testing
