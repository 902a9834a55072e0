// What the image map looks like and how it leaves the program: the picture's
// layout (cells, colours, marks), the SVG document drawn from that layout, the
// CSV table, and the texts that describe a byte.
//
// The window paints the same ImagePicture that renderSvg() writes, so the
// window, its SVG export and velmira-cli draw one picture. Nothing here fails:
// the callers save the returned texts (atomically) themselves.
#pragma once

#include "core/imagemap/ImageMap.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velmira {

struct Rgb
{
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

inline constexpr Rgb PictureBackground{248, 247, 237};
inline constexpr Rgb PictureTextColour{51, 51, 51};
inline constexpr Rgb FreeCellColour{255, 255, 255};
inline constexpr Rgb CollisionColour{211, 47, 47};
inline constexpr Rgb CellBorderColour{160, 160, 160};
inline constexpr Rgb MarkColour{33, 33, 33}; // the corner mark of a shared byte and the hatching of a beyond byte

// A pale colour of its own for each frame, never close to the collision red.
Rgb frameColour(std::size_t frame);

// Geometry of the picture, in pixels.
inline constexpr int PictureColumns = 16;
inline constexpr int CellWidth = 44;
inline constexpr int CellHeight = 28;
inline constexpr int PictureMargin = 8;
inline constexpr int LineLabelWidth = 44; // the number of each line's first byte
inline constexpr int TitleHeight = 24;
inline constexpr int BeyondCaptionHeight = 20;
inline constexpr int ImageGap = 16; // between two images in one picture
inline constexpr int MarkSize = 9;  // the side of a shared byte's corner triangle
inline constexpr int FontPixels = 11;

struct PictureCell
{
    std::size_t index = 0; // into ImageMap::bytes
    int x = 0;
    int y = 0;
    Rgb fill;
    Rgb text;
    bool hatched = false; // beyond the image size
    bool marked = false;  // shared output byte
    bool poll = false;    // the CAN poll byte, lettered PollLetter in its corner
};

// The corner letter of the CAN poll byte's cell.
inline constexpr std::string_view PollLetter = "P";

struct PictureLabel
{
    int x = 0; // left end, or right end when alignRight
    int y = 0; // baseline
    std::string text;
    bool alignRight = false;
};

// A small sample cell of the legend, drawn as a cell of the grid is.
struct PictureSwatch
{
    int x = 0;
    int y = 0;
    Rgb fill;
    bool hatched = false;
    bool marked = false;
    bool poll = false;
};

inline constexpr int SwatchWidth = 22;
inline constexpr int SwatchHeight = 14;
inline constexpr int LegendLineHeight = 18;
inline constexpr int LegendColumnWidth = 256; // three states per line

struct ImagePicture
{
    int width = 0;
    int height = 0;
    std::vector<PictureCell> cells; // one per ImageMap::bytes entry, same order
    std::vector<PictureLabel> labels;
    std::vector<PictureSwatch> swatches; // the legend's samples; their texts are among the labels
};

// What the frames' legend writes after a frame's name, by frame (its signals,
// say); shorter than the frame list, or empty, where there is nothing to add.
using FrameNotes = std::vector<std::string>;

// The layout of one image, with its top-left corner at (0, top). Under the
// grid comes the legend: a sample of each state the side's bytes can be in
// (free, used, collision or shared, beyond, the CAN poll byte where the image
// holds one), then one line per frame with a byte in the image, in the
// frame's colour, naming its row, COB ID and Mnemonic and its note.
ImagePicture layoutPicture(const ImageMap& map, int top = 0, const FrameNotes& notes = {});

// "Input image: 16 bytes (Eth_NumByte_IN): 2 used, 14 free, 0 shared, 0 collisions, 0 beyond".
std::string imageSummary(const ImageMap& map);

// "COB ID 0x181, Speed, byte 2" for one owner; the Mnemonic is left out when empty.
std::string ownerText(const ImageByteOwner& owner);

// "CAN poll byte (EtherNetIP_CAN_Polls)": what the poll byte is, where it is described.
std::string pollByteText();

// "output byte 3: CAN poll byte (EtherNetIP_CAN_Polls)", then ", also read
// by: " and the frame bytes mapped onto it; nothing when the image has no
// poll byte. The PLC writes the poll byte for the device, so a frame byte on
// it sends that instead of data: `map` prints the line, `check` warns with it
// when a frame byte is there.
std::optional<std::string> pollByteLine(const ImageMap& map);

// The tooltip of a cell: "Byte 5: used", one line per owner, then the poll byte's line when it is that byte.
std::string byteDescription(const ImageByte& byte);

// An SVG document with the images one below the other, each with its legend
// (notes[i] for maps[i], where given); every cell is a group of class "cell"
// with data-image, data-byte and data-state attributes, every legend sample a
// rect of class "swatch".
std::string renderSvg(std::span<const ImageMap* const> maps, std::span<const FrameNotes> notes = {});

// The table: a header line, then per image every byte in map order, one line
// per owner (a free byte has one line with the owner fields empty).
std::string renderCsv(std::span<const ImageMap* const> maps);

} // namespace velmira
