// The PLC code export: the project's signal structures, their decode and
// encode routines (core/plc/SignalCode.h) and the connection sheet, written as
// a Logix L5X or as PLCopen TC6 XML 2.01.
//
// buildPlcExport() reads the project's documents and signals file; a project
// without signals, or none of whose signals lands in an image, is refused
// with a message saying why. renderPlcExport() writes the file's text; the
// caller saves it. Warnings (signals left out, images too large for the
// module) travel with the export.
#pragma once

#include "core/base/Error.h"
#include "core/exchange/TagExport.h"
#include "core/plc/ConnectionSheet.h"
#include "core/plc/SignalCode.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmira {

enum class PlcFormat
{
    L5x,
    PlcOpen,
};

struct PlcFormatInfo
{
    PlcFormat format;
    std::string_view name;       // as --format takes it
    std::string_view suffix;     // of the file name offered
    std::string_view fileFilter; // the kind of file and its name patterns
    PlcDialect dialect;
};

inline constexpr PlcFormatInfo PlcFormats[] = {
    {PlcFormat::L5x, "l5x", "L5X", "Logix L5X (*.L5X *.l5x)", PlcDialect::Logix},
    {PlcFormat::PlcOpen, "plcopen", "xml", "PLCopen XML (*.xml)", PlcDialect::Iec},
};

std::optional<PlcFormat> plcFormatOf(std::string_view name);
const PlcFormatInfo& plcFormatInfo(PlcFormat format);
// "l5x, plcopen".
std::string plcFormatNames();

// The Logix program holding the routines: the module name and "_Signals".
inline constexpr std::string_view PlcProgramSuffix = "_Signals";

struct PlcExport
{
    std::string projectName;
    std::string module;
    std::unique_ptr<ProjectSignals> frames; // what `code` points into
    SignalCode code;
    ConnectionSheet sheet;
    std::vector<std::string> warnings; // the code's, then the sheet's
};

// Refused when the module name does not keep to the tag rules or leaves no
// room for the program's name, when the project has no signals, or when no
// signal lands in an image.
Result<PlcExport> buildPlcExport(const std::string& projectDir, PlcFormat format, const std::string& module);

// `timestamp` as tagExportTimestamp() gives it.
std::string renderPlcExport(const PlcExport& exported, PlcFormat format, const std::string& timestamp);

} // namespace velmira
