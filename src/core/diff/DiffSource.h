// One side of a comparison: a folder read as a project or as a pair of images.
//
// A project folder is one that holds any of the five documents; it is read
// as the image compiler reads it (in memory, nothing is written), so its
// parameter block and frame records are what the device would get, and the
// texts of pargen.xml and of every frame row are kept beside them in the
// documents' own words. An image folder holds bank1.bin and bank2.bin itself,
// or in its bin folder; its records are decoded with the images' layout.
//
// Errors name the folder and say plainly what it lacks or what could not be
// read; a project that the compiler refuses is an error too, since it has no
// images the device could get.
#pragma once

#include "core/base/Error.h"
#include "core/compiler/ImageLayout.h"
#include "core/documents/ProjectSide.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmira {

enum class DiffSourceKind
{
    Project,
    Images,
};

// "project" or "images".
std::string_view sourceKindName(DiffSourceKind kind);

// One frame as the device gets it, and for a project the texts of its row.
struct DiffFrame
{
    const ProjectSide* side = nullptr;
    std::size_t row = 0; // 0-based among the frames of its side
    FrameRecord record;
    // Project only: the texts of the side's columns (side->columns), nothing where the row lacks the attribute.
    std::vector<std::optional<std::string>> texts;
};

struct DiffSource
{
    std::string folder;
    DiffSourceKind kind = DiffSourceKind::Project;
    // Project only: the text of each setting of CommunicationSettingRows, nothing where pargen.xml lacks it.
    std::vector<std::optional<std::string>> settings;
    ParameterBlock block;
    std::vector<DiffFrame> frames; // received frames first, each side in row order
    // Images only: the two files' bytes as read.
    std::vector<std::uint8_t> bank1;
    std::vector<std::uint8_t> bank2;
};

// Reads `folder` as a project, or else as an image folder.
Result<DiffSource> readDiffSource(const std::string& folder);

// Reads an image folder: bank1.bin and bank2.bin in `folder`, or in its bin folder.
Result<DiffSource> readImageSource(const std::string& folder);

// Compiles the project in `folder` into a fresh folder under the system's
// temporary folder (never into the project), reads the images written there
// and removes that folder again. The source keeps the project's folder name.
Result<DiffSource> compileToTemporaryImages(const std::string& folder);

} // namespace velmira
