/*
 * Turns an ImageMap into a picture layout, an SVG document, a CSV table and short texts.
 * layoutPicture() places the title, the grid, the bytes beyond the image and, through
 * layoutLegend(), the legend, all in absolute pixels. renderSvg() lays out every map first,
 * because the root element needs the total size, and then writes the cells, labels and swatches as
 * elements without moving them again. renderCsv() skips the layout and walks the bytes directly.
 * The description functions are shared, so tooltips, legend and poll line use the same wording.
 * Nothing is kept between calls.
 */
#include "core/imagemap/ImageMapExport.h"

#include "core/base/DelimitedText.h"
#include "core/base/Text.h"
#include "core/documents/CommunicationSettings.h"
#include "core/documents/XmlDocument.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <pugixml.hpp>
#include <sstream>

namespace velmira {

namespace {

// The picture as UTF-8 text, indented by two blanks.
std::string renderDocument(const pugi::xml_document& document)
{
    // The encoding here has to match the "UTF-8" that renderSvg() writes into the declaration
    // node. Calling str() on the moved stream hands over its buffer instead of copying the whole
    // document.
    std::ostringstream out;
    document.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return std::move(out).str();
}

std::string capitalised(std::string_view text)
{
    std::string result(text);
    // The check keeps an empty text from being indexed. Only the first byte changes, and only as
    // an ASCII letter.
    if (!result.empty())
        result[0] = toUpperAscii(result[0]);
    return result;
}

std::string rgbText(Rgb colour)
{
    // Seven characters, such as "#d32f2f" for CollisionColour, and the terminating zero fill the
    // eight bytes exactly.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.r, colour.g, colour.b);
    return text;
}

int lineCount(std::size_t cells)
{
    // Rounds up to whole lines: 0 cells give 0 lines, 16 give (16 + 15) / 16 = 1 and 17 give (17 +
    // 15) / 16 = 2.
    return static_cast<int>((cells + PictureColumns - 1) / PictureColumns);
}

PictureCell cellFor(const ImageByte& byte, std::size_t index, int x, int y)
{
    // The initialisers follow the member order of PictureCell: index, x, y, fill, text, hatched,
    // marked, poll. Reordering the three flags there would compile here and still swap their
    // meaning.
    PictureCell cell{index, x, y, FreeCellColour, PictureTextColour, false, false, byte.poll};
    // The first owner decides the fill, so a shared byte takes the colour of its first frame and a
    // beyond byte with an owner keeps that frame's colour under the hatching. A byte without
    // owners stays white.
    if (!byte.owners.empty())
        cell.fill = frameColour(byte.owners.front().frame);
    switch (byte.state) {
    case ImageByteState::Collision:
        // Replaces the owner's colour chosen above, so this has to come after it. The number turns
        // white to stay readable on the red.
        cell.fill = CollisionColour;
        cell.text = FreeCellColour;
        break;
    case ImageByteState::Shared:
        cell.marked = true;
        break;
    case ImageByteState::Beyond:
        cell.hatched = true;
        break;
    case ImageByteState::Free:
    case ImageByteState::Used:
        break;
    }
    return cell;
}

void setAttribute(pugi::xml_node node, const char* name, const std::string& value)
{
    // xml_node is a handle to a node in the document, so passing it by value still changes the
    // document. A string literal as value also lands in this overload, a whole number in the one
    // below.
    node.append_attribute(name).set_value(value.c_str());
}

void setAttribute(pugi::xml_node node, const char* name, int value)
{
    node.append_attribute(name).set_value(value);
}

void appendText(pugi::xml_node parent, const PictureLabel& label, const char* type)
{
    // No fill is set here: the text inherits it from the image's group, which renderSvg() gives
    // PictureTextColour.
    pugi::xml_node text = parent.append_child("text");
    setAttribute(text, "class", type);
    setAttribute(text, "x", label.x);
    setAttribute(text, "y", label.y);
    // With "end" the x coordinate is the right end of the text, which lines up the line numbers at
    // the grid's left edge whatever their digits. Without the attribute x is the left end.
    if (label.alignRight)
        setAttribute(text, "text-anchor", "end");
    text.text().set(label.text.c_str());
}

void appendCell(pugi::xml_node parent, const ImageMap& map, const PictureCell& cell)
{
    // cell.index must come from a layout of this same map; the cell carries only geometry and
    // colours, while position, state and owners are read from the map again.
    const ImageByte& byte = map.bytes[cell.index];
    pugi::xml_node group = parent.append_child("g");
    setAttribute(group, "class", "cell");
    setAttribute(group, "data-image", std::string(map.side->imageName));
    setAttribute(group, "data-byte", std::to_string(byte.position));
    setAttribute(group, "data-state", std::string(stateName(byte.state)));
    // A title child is what an SVG viewer shows as the tooltip of its group, so hovering anywhere
    // on the cell gives the byte's description.
    group.append_child("title").text().set(byteDescription(byte).c_str());

    // SVG paints in document order: the filled box comes first, and hatching, corner mark, letter
    // and number go on top. Appending the box later would cover them.
    pugi::xml_node rect = group.append_child("rect");
    setAttribute(rect, "x", cell.x);
    setAttribute(rect, "y", cell.y);
    setAttribute(rect, "width", CellWidth);
    setAttribute(rect, "height", CellHeight);
    setAttribute(rect, "fill", rgbText(cell.fill));
    setAttribute(rect, "stroke", rgbText(CellBorderColour));
    if (cell.hatched) {
        pugi::xml_node hatch = group.append_child("rect");
        setAttribute(hatch, "x", cell.x);
        setAttribute(hatch, "y", cell.y);
        setAttribute(hatch, "width", CellWidth);
        setAttribute(hatch, "height", CellHeight);
        setAttribute(hatch, "fill", "url(#hatch)");
    }
    if (cell.marked) {
        pugi::xml_node mark = group.append_child("path");
        const int right = cell.x + CellWidth;
        // A right-angled triangle in the top right corner. For a cell at (52, 32) the right edge
        // is 96 and the path is "M87 32H96V41Z".
        setAttribute(mark, "d",
                     "M" + std::to_string(right - MarkSize) + " " + std::to_string(cell.y) + "H" +
                         std::to_string(right) + "V" + std::to_string(cell.y + MarkSize) + "Z");
        setAttribute(mark, "fill", rgbText(MarkColour));
    }
    if (cell.poll) {
        // The letter sits in the top left corner, opposite the mark, so a byte that is both shared
        // and the poll byte shows both. It uses the cell's text colour, which is white on a
        // collision.
        pugi::xml_node letter = group.append_child("text");
        setAttribute(letter, "x", cell.x + 3);
        setAttribute(letter, "y", cell.y + FontPixels);
        setAttribute(letter, "fill", rgbText(cell.text));
        setAttribute(letter, "font-weight", "bold");
        letter.text().set(std::string(PollLetter).c_str());
    }
    pugi::xml_node text = group.append_child("text");
    setAttribute(text, "x", cell.x + CellWidth / 2);
    // The y of a text is its baseline, not its middle: 14 + 5 - 1 puts it 18 pixels below the top
    // of a 28 pixel cell, which centres the digits by eye. layoutPicture() uses the same sum for
    // the line numbers.
    setAttribute(text, "y", cell.y + CellHeight / 2 + FontPixels / 2 - 1);
    setAttribute(text, "text-anchor", "middle");
    setAttribute(text, "fill", rgbText(cell.text));
    text.text().set(std::to_string(byte.position).c_str());
}

// The most pixels a character of the picture's font (Verdana, or a sans-serif
// as wide) may take at FontPixels: an upper bound, so that a line measured by
// it fits the picture whichever of those faces draws it. A character beyond
// ASCII counts at its first byte as one of the widest.
int characterPixels(unsigned char c)
{
    // Continuation bytes (binary 10xxxxxx) count nothing, since the lead byte has already paid 12
    // for the whole character. A two-byte letter thus measures 12 + 0.
    if (c >= 0x80)
        return (c & 0xC0) == 0x80 ? 0 : 12;
    // The exceptions have to be tested before the ranges below, or 'W' would count 9 and 'm' 7 and
    // a line could run out of the picture.
    switch (c) {
    case 'W':
        return 12;
    case 'm':
        return 11;
    case 'M':
    case 'w':
        return 10;
    case 'i':
    case 'j':
    case 'l':
    case ' ':
    case ',':
    case '.':
    case ':':
    case ';':
    case '\'':
    case '|':
    case '!':
        return 4;
    case 'f':
    case 'r':
    case 't':
    case '(':
    case ')':
    case '[':
    case ']':
    case '-':
        return 5;
    default:
        break;
    }
    if (c >= 'A' && c <= 'Z')
        return 9;
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')
        return 7;
    // Remaining punctuation and control characters count as wide as a plain capital.
    return 9;
}

// Cuts a legend text into lines of at most `width` pixels by characterPixels(),
// after a ", " where it can, otherwise before the first character that would
// not fit (never inside a character's UTF-8 bytes).
std::vector<std::string> wrapped(const std::string& text, int width)
{
    // With a width of 25, "ab, cd" measures 7 + 7 + 4 + 4 = 22 up to the blank, and 'c' would make
    // 29. The last ", " starts at 2, so the first line is "ab," and, with the blank dropped, the
    // second is "cd".
    std::vector<std::string> lines;
    std::string_view rest = text;
    while (!rest.empty()) {
        std::size_t fits = 0; // bytes of `rest` that fit the line
        int used = 0;
        while (fits < rest.size()) {
            std::size_t next = fits + 1;
            // Moves past the continuation bytes, so `fits` only ever stops between whole
            // characters.
            while (next < rest.size() && (static_cast<unsigned char>(rest[next]) & 0xC0) == 0x80)
                ++next;
            const int pixels = characterPixels(static_cast<unsigned char>(rest[fits]));
            // The first character is accepted even when it is wider than the line. Without `fits >
            // 0` such a width would cut nothing off and the outer loop would not end.
            if (used + pixels > width && fits > 0)
                break;
            used += pixels;
            fits = next;
        }
        if (fits == rest.size()) {
            lines.emplace_back(rest);
            break;
        }
        // Searching from fits - 1 finds only commas that still fit the line; the blank after the
        // comma may fall outside, as it is dropped anyway. A comma at position 0 would leave a
        // line with nothing but itself, so it does not count as a place to cut.
        std::size_t cut = rest.rfind(", ", fits - 1);
        if (cut == std::string_view::npos || cut == 0)
            cut = fits;
        else
            cut += 1; // keep the comma at the end of the line
        lines.emplace_back(rest.substr(0, cut));
        rest.remove_prefix(cut);
        while (!rest.empty() && rest.front() == ' ')
            rest.remove_prefix(1);
    }
    // An empty text still gives one empty line, so a caller that advances per line, as
    // layoutLegend() does, always moves down.
    if (lines.empty())
        lines.emplace_back();
    return lines;
}

// The frames that own a byte of the image, in frame order, with their first owner entry.
std::vector<const ImageByteOwner*> framesInImage(const ImageMap& map)
{
    std::vector<const ImageByteOwner*> frames;
    for (const ImageByte& byte : map.bytes) {
        for (const ImageByteOwner& owner : byte.owners) {
            // The list stays sorted by frame number, so one binary search finds both whether the
            // frame is already there and where it belongs. Later owner entries of the same frame
            // are passed over. The pointers lead into map.bytes and hold only while the map is
            // unchanged.
            auto at = std::ranges::lower_bound(frames, owner.frame, {}, &ImageByteOwner::frame);
            if (at == frames.end() || (*at)->frame != owner.frame)
                frames.insert(at, &owner);
        }
    }
    return frames;
}

// The legend under the grid, from `top` down; returns its bottom.
int layoutLegend(const ImageMap& map, const FrameNotes& notes, int top, ImagePicture& picture)
{
    // Texts start at 8 + 22 + 6 = 36; in a picture 764 wide that leaves 764 - 36 - 8 = 720 pixels
    // for a frame's line. The baseline is (14 + 11) / 2 - 1 = 11 pixels below the swatch's top.
    const int textLeft = PictureMargin + SwatchWidth + 6;
    const int lineWidth = picture.width - textLeft - PictureMargin;
    const int baseline = (SwatchHeight + FontPixels) / 2 - 1; // of a text beside a swatch, from the swatch's top

    struct StateKey
    {
        PictureSwatch swatch;
        std::string text;
    };
    // The coordinates are placeholders that the loop below overwrites. The flags after the colour
    // are hatched, marked and poll, in that order.
    std::vector<StateKey> keys;
    keys.push_back({{0, 0, FreeCellColour}, "free"});
    keys.push_back({{0, 0, frameColour(0)}, "used: one colour per frame"});
    // A side that refuses collisions gets the red sample, the other one the shared sample, so the
    // legend has four entries, or five with the poll byte.
    if (map.side->refusesCollisions)
        keys.push_back({{0, 0, CollisionColour}, "collision: filled by several frame bytes"});
    else
        keys.push_back({{0, 0, frameColour(0), false, true}, "shared: read by several frame bytes"});
    keys.push_back({{0, 0, FreeCellColour, true}, "beyond the image size"});
    if (map.side->holdsPollByte)
        keys.push_back({{0, 0, FreeCellColour, false, false, true}, std::string(PollLetter) + ": " + pollByteText()});

    int y = top;
    // The 764 pixel picture gives 748 / 256 = 2 columns. At least one column is kept, since the
    // count is a divisor below.
    const int columns = std::max(1, (picture.width - 2 * PictureMargin) / LegendColumnWidth);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const int column = static_cast<int>(i) % columns;
        // A new line begins at column 0, except for the first entry, which is already at `top`.
        // The step after the loop then closes the last line, full or not.
        if (i != 0 && column == 0)
            y += LegendLineHeight;
        PictureSwatch swatch = keys[i].swatch;
        swatch.x = PictureMargin + column * LegendColumnWidth;
        swatch.y = y;
        picture.swatches.push_back(swatch);
        picture.labels.push_back({swatch.x + SwatchWidth + 6, y + baseline, keys[i].text, false});
    }
    y += LegendLineHeight;

    const std::vector<const ImageByteOwner*> frames = framesInImage(map);
    if (!frames.empty())
        y += 4;
    for (const ImageByteOwner* frame : frames) {
        // Frame numbers count from 0, the rows shown to the user from 1.
        std::string text = "row " + std::to_string(frame->frame + 1) + " COB ID " + frame->cobId;
        if (!frame->mnemonic.empty())
            text += " " + frame->mnemonic;
        // The notes may be shorter than the frame list, so the index is checked before the note is
        // read.
        if (frame->frame < notes.size() && !notes[frame->frame].empty())
            text += ": " + notes[frame->frame];
        // One swatch per frame, beside its first line; wrapped lines continue under the text with
        // no swatch of their own.
        picture.swatches.push_back({PictureMargin, y, frameColour(frame->frame)});
        for (std::string& line : wrapped(text, lineWidth)) {
            picture.labels.push_back({textLeft, y + baseline, std::move(line), false});
            y += LegendLineHeight;
        }
    }
    return y;
}

void appendSwatch(pugi::xml_node parent, const PictureSwatch& swatch)
{
    // Draws a box of the swatch's size and returns it, so that the fill and the hatching cover
    // exactly the same area. Only the first box gets the class, which keeps one "swatch" rect per
    // sample.
    auto box = [&](const std::string& fill) {
        pugi::xml_node rect = parent.append_child("rect");
        setAttribute(rect, "x", swatch.x);
        setAttribute(rect, "y", swatch.y);
        setAttribute(rect, "width", SwatchWidth);
        setAttribute(rect, "height", SwatchHeight);
        setAttribute(rect, "fill", fill);
        return rect;
    };
    pugi::xml_node rect = box(rgbText(swatch.fill));
    setAttribute(rect, "class", "swatch");
    setAttribute(rect, "stroke", rgbText(CellBorderColour));
    if (swatch.hatched)
        box("url(#hatch)");
    if (swatch.marked) {
        pugi::xml_node mark = parent.append_child("path");
        const int right = swatch.x + SwatchWidth;
        // The triangle shrinks with the sample: 9 * 2 / 3 = 6 pixels on a swatch 14 high.
        const int side = MarkSize * 2 / 3;
        setAttribute(mark, "d",
                     "M" + std::to_string(right - side) + " " + std::to_string(swatch.y) + "H" + std::to_string(right) +
                         "V" + std::to_string(swatch.y + side) + "Z");
        setAttribute(mark, "fill", rgbText(MarkColour));
    }
    if (swatch.poll) {
        pugi::xml_node letter = parent.append_child("text");
        setAttribute(letter, "x", swatch.x + 3);
        setAttribute(letter, "y", swatch.y + FontPixels);
        setAttribute(letter, "font-weight", "bold");
        letter.text().set(std::string(PollLetter).c_str());
    }
}

} // namespace

Rgb frameColour(std::size_t frame)
{
    // Golden-ratio steps over the hues clear of red (40 to 320 degrees) keep any few frames in a row apart;
    // a step of 137.5 degrees taken modulo the 280 would bring frames two apart back to almost the same hue.
    const double turn = std::fmod(static_cast<double>(frame) * 0.6180339887, 1.0);
    // Frame 0 gets hue 40, frame 1 about 213, frame 2 about 106 and frame 3 about 279. As the turn
    // stays below 1, hue never reaches 320.
    const double hue = 40.0 + 280.0 * turn;
    const double saturation = frame % 2 == 0 ? 0.38 : 0.30;
    const double value = 0.96;
    // From here on an ordinary HSV to RGB conversion. For frame 0, c is 0.3648, x is 0.2432 and m
    // is 0.5952, which gives (245, 214, 152).
    const double c = value * saturation;
    const double h = hue / 60.0;
    const double x = c * (1.0 - std::fabs(std::fmod(h, 2.0) - 1.0));
    double r = 0;
    double g = 0;
    double b = 0;
    // The sector is 0 to 5, because h runs from 0.67 to below 5.34; the default case is sector 5,
    // the hues from 300 up.
    switch (static_cast<int>(h)) {
    case 0:
        r = c, g = x;
        break;
    case 1:
        r = x, g = c;
        break;
    case 2:
        g = c, b = x;
        break;
    case 3:
        g = x, b = c;
        break;
    case 4:
        r = x, b = c;
        break;
    default:
        r = c, b = x;
        break;
    }
    const double m = value - c;
    auto channel = [m](double v) { return static_cast<std::uint8_t>(std::lround((v + m) * 255.0)); };
    return {channel(r), channel(g), channel(b)};
}

ImagePicture layoutPicture(const ImageMap& map, int top, const FrameNotes& notes)
{
    ImagePicture picture;
    picture.width = 2 * PictureMargin + LineLabelWidth + PictureColumns * CellWidth;
    // The summary has to be the first label: renderSvg() gives label 0 the class "title" and the
    // others "label".
    picture.labels.push_back({PictureMargin, top + PictureMargin + FontPixels + 3, imageSummary(map), false});

    const int gridLeft = PictureMargin + LineLabelWidth;
    const int gridTop = top + PictureMargin + TitleHeight;
    const std::size_t size = map.size();
    picture.cells.reserve(map.bytes.size());
    for (std::size_t i = 0; i < size; ++i) {
        const int line = static_cast<int>(i / PictureColumns);
        const int column = static_cast<int>(i % PictureColumns);
        const int y = gridTop + line * CellHeight;
        if (column == 0)
            picture.labels.push_back({gridLeft - 6, y + CellHeight / 2 + FontPixels / 2 - 1, std::to_string(i), true});
        picture.cells.push_back(cellFor(map.bytes[i], i, gridLeft + column * CellWidth, y));
    }
    int bottom = gridTop + lineCount(size) * CellHeight;

    // The subtraction is unsigned and relies on map.bytes holding at least map.size() entries,
    // with the ones beyond the image after the others.
    const std::size_t beyond = map.bytes.size() - size;
    if (beyond != 0) {
        picture.labels.push_back({PictureMargin, bottom + FontPixels + 5,
                                  "Beyond the image size (" + std::string(map.side->sizeElement()) + " = " +
                                      std::to_string(map.numByteMax) + ")",
                                  false});
        const int beyondTop = bottom + BeyondCaptionHeight;
        // Columns start again at 0 in this second grid, while the index goes on from `size`, so
        // cells stay in the order of map.bytes.
        for (std::size_t j = 0; j < beyond; ++j) {
            const int line = static_cast<int>(j / PictureColumns);
            const int column = static_cast<int>(j % PictureColumns);
            picture.cells.push_back(
                cellFor(map.bytes[size + j], size + j, gridLeft + column * CellWidth, beyondTop + line * CellHeight));
        }
        bottom = beyondTop + lineCount(beyond) * CellHeight;
    }
    bottom = layoutLegend(map, notes, bottom + 10, picture);
    // Coordinates include `top`, the height does not: renderSvg() adds the heights up to find the
    // next image's top.
    picture.height = bottom + PictureMargin - top;
    return picture;
}

std::string imageSummary(const ImageMap& map)
{
    const ImageTotals& t = map.totals;
    return capitalised(map.side->imageName) + " image: " + std::to_string(t.size) + " bytes (" +
           std::string(map.side->sizeElement()) + "): " + std::to_string(t.used) + " used, " + std::to_string(t.free) +
           " free, " + std::to_string(t.shared) + " shared, " + std::to_string(t.collisions) + " collisions, " +
           std::to_string(t.beyond) + " beyond";
}

std::string ownerText(const ImageByteOwner& owner)
{
    std::string text = "COB ID " + owner.cobId;
    if (!owner.mnemonic.empty())
        text += ", " + owner.mnemonic;
    // Only the row is shifted to count from 1; the frame byte is shown as stored.
    return text + ", byte " + std::to_string(owner.frameByte) + " (row " + std::to_string(owner.frame + 1) + ")";
}

std::string pollByteText()
{
    // The element name is looked up through the settings table by member, so the text follows the
    // table if the element is renamed there.
    return "CAN poll byte (" + std::string(settingRowOf(&CommunicationSettings::pollByte).element) + ")";
}

std::optional<std::string> pollByteLine(const ImageMap& map)
{
    const ImageByte* poll = pollByteOf(map);
    if (!poll)
        return std::nullopt;
    std::string text =
        std::string(map.side->imageName) + " byte " + std::to_string(poll->position) + ": " + pollByteText();
    // The first owner opens the list and the rest are set off by semicolons, because ownerText()
    // already has commas inside.
    for (std::size_t i = 0; i < poll->owners.size(); ++i)
        text += (i == 0 ? ", also read by: " : "; ") + ownerText(poll->owners[i]);
    return text;
}

std::string byteDescription(const ImageByte& byte)
{
    std::string text = "Byte " + std::to_string(byte.position) + ": " + std::string(stateName(byte.state));
    // Owners and poll byte can both appear: a frame byte mapped onto the poll byte gives a line
    // for each.
    for (const ImageByteOwner& owner : byte.owners)
        text += "\n" + ownerText(owner);
    if (byte.poll)
        text += "\n" + pollByteText();
    return text;
}

std::string renderSvg(std::span<const ImageMap* const> maps, std::span<const FrameNotes> notes)
{
    pugi::xml_document document;
    // The declaration must be the document's first node. pugixml would otherwise write one of its
    // own when saving.
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node svg = document.append_child("svg");

    std::vector<ImagePicture> pictures;
    int width = 0;
    int height = 0;
    for (const ImageMap* map : maps) {
        // The gap goes between images only, so a single image is exactly as high as its layout.
        // `height` serves as the next image's top, and `width` ends as the widest picture.
        if (!pictures.empty())
            height += ImageGap;
        const std::size_t i = pictures.size();
        pictures.push_back(layoutPicture(*map, height, i < notes.size() ? notes[i] : FrameNotes{}));
        width = std::max(width, pictures.back().width);
        height += pictures.back().height;
    }
    setAttribute(svg, "xmlns", "http://www.w3.org/2000/svg");
    setAttribute(svg, "width", width);
    setAttribute(svg, "height", height);
    setAttribute(svg, "viewBox", "0 0 " + std::to_string(width) + " " + std::to_string(height));
    setAttribute(svg, "font-family", "Verdana, sans-serif");
    setAttribute(svg, "font-size", FontPixels);

    pugi::xml_node pattern = svg.append_child("defs").append_child("pattern");
    // appendCell() and appendSwatch() refer to this id as "url(#hatch)", so the names have to
    // change together. The tile is measured in picture pixels, which gives cells and swatches the
    // same line spacing.
    setAttribute(pattern, "id", "hatch");
    setAttribute(pattern, "width", 6);
    setAttribute(pattern, "height", 6);
    setAttribute(pattern, "patternUnits", "userSpaceOnUse");
    setAttribute(pattern, "patternTransform", "rotate(45)");
    pugi::xml_node stroke = pattern.append_child("line");
    setAttribute(stroke, "x1", 0);
    setAttribute(stroke, "y1", 0);
    setAttribute(stroke, "x2", 0);
    setAttribute(stroke, "y2", 6);
    setAttribute(stroke, "stroke", rgbText(MarkColour));
    setAttribute(stroke, "stroke-width", 1);

    // Comes before the image groups so that it is painted beneath them.
    pugi::xml_node background = svg.append_child("rect");
    setAttribute(background, "width", width);
    setAttribute(background, "height", height);
    setAttribute(background, "fill", rgbText(PictureBackground));

    // pictures[i] was laid out from maps[i]; appendCell() depends on that pairing when it looks up
    // a cell's byte.
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        pugi::xml_node image = svg.append_child("g");
        setAttribute(image, "class", "image");
        setAttribute(image, "id", std::string(maps[i]->side->imageName));
        setAttribute(image, "fill", rgbText(PictureTextColour));
        for (std::size_t l = 0; l < pictures[i].labels.size(); ++l)
            appendText(image, pictures[i].labels[l], l == 0 ? "title" : "label");
        for (const PictureCell& cell : pictures[i].cells)
            appendCell(image, *maps[i], cell);
        for (const PictureSwatch& swatch : pictures[i].swatches)
            appendSwatch(image, swatch);
    }
    return renderDocument(document);
}

std::string renderCsv(std::span<const ImageMap* const> maps)
{
    std::string csv = "image,byte,state,cob_id,frame,frame_byte,mnemonic\n";
    for (const ImageMap* map : maps) {
        for (const ImageByte& byte : map->bytes) {
            // Ends with a comma, so a byte without owners needs only three more to give the seven
            // columns of the header, the last four empty.
            const std::string prefix = std::string(map->side->imageName) + "," + std::to_string(byte.position) + "," +
                                       std::string(stateName(byte.state)) + ",";
            if (byte.owners.empty())
                csv += prefix + ",,,\n";
            // The prefix is repeated on each line, so a byte with two owners gives two complete
            // rows. As in the legend, the frame is written counting from 1.
            for (const ImageByteOwner& owner : byte.owners) {
                csv += prefix;
                appendCsvCell(csv, owner.cobId);
                csv += "," + std::to_string(owner.frame + 1) + "," + std::to_string(owner.frameByte) + ",";
                appendCsvCell(csv, owner.mnemonic);
                csv += '\n';
            }
        }
    }
    return csv;
}

} // namespace velmira
