// The two sides of a project. The converter receives frames from the CAN bus
// and fills the EtherNet/IP input image with their bytes; it reads the output
// image and sends its bytes in the frames it sends on the bus. Each side has a
// frame document, a byte map that ties every data byte of its frames to an
// image byte, and the image whose size a setting of pargen.xml gives.
//
// A ProjectSide describes one side once, as a constant: the compiler, the
// editors, the image map, imports, exports and the check all read what differs
// between the sides from here, and never tell the sides apart otherwise.
#pragma once

#include "core/base/ProjectFiles.h"
#include "core/base/Workspace.h"
#include "core/documents/CommunicationSettings.h"
#include "core/documents/FrameDocuments.h"

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace velmira {

enum class FrameDirection
{
    Received, // from the CAN bus into the input image
    Sent,     // from the output image onto the CAN bus
};

struct ProjectSide
{
    FrameDirection direction;

    // The frame document: one row per frame, one attribute per column.
    std::string_view frameFileName;
    std::string_view frameRoot;
    std::string_view frameList;
    std::span<const FrameColumn> columns;
    std::size_t timeColumn; // the period (sent) or time-out (received) column

    // The byte map: row k belongs to frame k.
    std::string_view mapFileName;
    std::string_view mapRoot;

    // The image the byte map fills or reads, and the setting that sizes it.
    std::string_view imageName; // "input" or "output", as messages and exports name it
    const CommunicationSettingRow* sizeSetting;
    // An input byte can be filled by one frame byte only, so this side's map
    // refuses two frame bytes on one image byte; an output byte may be read by many.
    bool refusesCollisions;
    // The image holds the byte the device reads its CAN polls from (the output image).
    bool holdsPollByte;

    // Where the workspace keeps the paths of the frame document and the byte map.
    std::string Workspace::*framePath;
    std::string Workspace::*mapPath;

    bool isSent() const { return direction == FrameDirection::Sent; }
    // The element of pargen.xml that sizes the image, e.g. "Eth_NumByte_IN".
    std::string_view sizeElement() const { return sizeSetting->element; }
};

inline constexpr ProjectSide ReceivedSide{
    .direction = FrameDirection::Received,
    .frameFileName = ReceiveFrameFileName,
    .frameRoot = ReceiveFrameRoot,
    .frameList = ReceiveFrameList,
    .columns = ReceiveFrameColumns,
    .timeColumn = 3,
    .mapFileName = ReceiveInfoFileName,
    .mapRoot = ReceiveMapRoot,
    .imageName = "input",
    .sizeSetting = &settingRowOf(&CommunicationSettings::inputSize),
    .refusesCollisions = true,
    .holdsPollByte = false,
    .framePath = &Workspace::receivedFramesPath,
    .mapPath = &Workspace::receivedMapPath,
};

inline constexpr ProjectSide SentSide{
    .direction = FrameDirection::Sent,
    .frameFileName = SendFrameFileName,
    .frameRoot = SendFrameRoot,
    .frameList = SendFrameList,
    .columns = SendFrameColumns,
    .timeColumn = 4,
    .mapFileName = SendInfoFileName,
    .mapRoot = SendMapRoot,
    .imageName = "output",
    .sizeSetting = &settingRowOf(&CommunicationSettings::outputSize),
    .refusesCollisions = false,
    .holdsPollByte = true,
    .framePath = &Workspace::sentFramesPath,
    .mapPath = &Workspace::sentMapPath,
};

// Both sides, received first: the order of the compiled frame records, of the
// check's report and of every export.
inline constexpr std::array<const ProjectSide*, 2> ProjectSides{&ReceivedSide, &SentSide};

} // namespace velmira
