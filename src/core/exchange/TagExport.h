// PLC tags for the two EtherNet/IP images of a project, one per image byte.
//
// buildProjectTags() takes each side's image map (core/imagemap) at the image
// size the compiler gives the device and names every byte: a byte filled or read by CAN frames after
// its first frame ("<Mnemonic>_B<n>", or "F<row>_<id hex>_B<n>" when the
// frame has no Mnemonic), a free byte "In_Spare_<byte>" or "Out_Spare_<byte>".
// Names keep to letters, digits and single inner underscores, start with a
// letter, are at most 40 characters and unique ignoring case across both
// images; a long name loses letters of its stem, never its "_B<n>" or the
// "_<k>" that makes it unique. Each description names every frame byte that
// uses the image byte. The project's folder name goes into the files as
// exportableText().
//
// renderTags() writes them in one of four formats for PLC programming tools.
// Errors name the document and what is wrong; nothing is written here.
#pragma once

#include "core/base/Error.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmira {

enum class TagFormat
{
    Csv,
    RockwellCsv,
    L5x,
    PlcOpen
};

// How a format is named and offered: the command line and the export dialog
// list these, and the file chooser starts from the suffix and filter.
struct TagFormatInfo
{
    TagFormat format;
    std::string_view name;       // as --format takes it, e.g. "csv"
    std::string_view contents;   // what the file holds, e.g. "image, byte, tag, description"
    std::string_view suffix;     // of the file name offered, e.g. "csv"
    std::string_view fileFilter; // the kind of file and its name patterns, e.g. "CSV table (*.csv)"
};

inline constexpr TagFormatInfo TagFormats[] = {
    {TagFormat::Csv, "csv", "image, byte, tag, description", "csv", "CSV table (*.csv)"},
    {TagFormat::RockwellCsv, "rockwell-csv", "tag import of the Logix family", "csv", "Logix tag import (*.csv)"},
    {TagFormat::L5x, "l5x", "user data types of the Logix family", "L5X", "Logix L5X (*.L5X *.l5x)"},
    {TagFormat::PlcOpen, "plcopen", "PLCopen TC6 XML data types", "xml", "PLCopen XML (*.xml)"},
};

// The format of that name; nothing for another name.
std::optional<TagFormat> tagFormatOf(std::string_view name);

const TagFormatInfo& tagFormatInfo(TagFormat format);

// "csv, rockwell-csv, l5x, plcopen".
std::string tagFormatNames();

inline constexpr std::size_t MaxTagNameLength = 40;
// The module's type names add "_In" and "_Out" and must keep to the tag rules too.
inline constexpr std::size_t MaxModuleNameLength = MaxTagNameLength - 4;
inline constexpr std::string_view DefaultModuleName = "CanGw";

struct ImageTag
{
    std::string name;
    std::string description;
    bool used = false;
};

struct ImageTags
{
    bool input = true;
    std::vector<ImageTag> bytes; // one per image byte, from byte 0
};

struct ProjectTags
{
    std::string projectName;
    ImageTags input;
    ImageTags output{false, {}};
    std::vector<std::string> warnings; // positions beyond the image, which no tag can reach
};

Result<ProjectTags> buildProjectTags(const std::string& projectDir);

// A name reduced to the tag rules (without the uniqueness, which needs the others).
std::string tagName(std::string_view text);

// A name for `stem` (reduced to the tag rules; `fallback` when nothing of it is
// left) ending in `suffix`, with a further _2, _3, ... until no name in `taken`
// equals it ignoring case; the name joins `taken`. The stem is shortened to
// keep within MaxTagNameLength; the suffixes are kept whole.
std::string uniqueTagName(std::string_view stem, const std::string& suffix, std::set<std::string>& taken,
                          std::string_view fallback = {});

struct TagExportOptions
{
    std::string module = std::string(DefaultModuleName);
    std::string timestamp = "1970-01-01T00:00:00Z"; // UTC, written where a format wants a date
};

// Refused, saying the rules, when the module name does not keep to the tag rules.
Status checkModuleName(const std::string& module);

// The moment to write into an export, in UTC: now, or SOURCE_DATE_EPOCH when
// set, so that an export can be made again byte for byte.
std::string tagExportTimestamp();

// The Logix release an L5X names as its SoftwareRevision: the first whose
// Structured Text takes LINT and LREAL values.
inline constexpr std::string_view LogixSoftwareRevision = "32.00";

// An export moment (as tagExportTimestamp() gives it) as Logix writes its
// ExportDate: "Mon Dec 14 10:17:10 2026".
std::string logixExportDate(const std::string& timestamp);

// "CanGw: input 20 bytes, output 8 bytes (...)": the sizes to enter in the
// PLC's generic EtherNet/IP module, without a line end.
std::string moduleSizesText(const ProjectTags& tags, const std::string& module);

// Refused when the module name does not keep to the tag rules, and for
// L5X when an image has 0 bytes (Logix takes no data type without members).
Result<std::string> renderTags(const ProjectTags& tags, TagFormat format, const TagExportOptions& options);

} // namespace velmira
