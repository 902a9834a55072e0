/*
 * Renders a finished FolderDiff for people and for scripts; it compares nothing itself.
 * diffLines() builds the headed sections and a closing summary, and renderDiffText() joins those
 * lines into indented text. renderDiffJson() reads the FolderDiff directly, so a new kind of
 * difference has to be added in both places. Both take the verdict from deviceChanges(), which
 * keeps text and JSON in agreement. Rows are counted from 0 in the diff and shown from 1.
 */
#include "core/diff/DiffReport.h"

#include "core/base/JsonText.h"
#include "core/base/MessageText.h"
#include "core/documents/ByteMap.h"
#include "core/imagemap/ImageMapExport.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace velmira {

namespace {

// A string_view can't be added to a std::string before C++26, hence the std::string(Arrow) at its
// uses.
constexpr std::string_view Arrow = " \u2192 ";

// A stored text shown as it is when nothing in it could hide, else quoted.
std::string wordsText(const std::optional<std::string>& text)
{
    // A missing text and an empty one are different findings: the first gives "(missing)", the
    // second goes through quotedValue().
    if (!text)
        return "(missing)";
    // The empty() test is needed because all_of is true for an empty range, which would leave
    // nothing visible after the name.
    const bool plain = !text->empty() && std::ranges::all_of(*text, [](char c) {
        // Spelled-out ranges don't depend on the locale and accept negative char values, which
        // std::isalnum does not. Spaces, control characters and non-ASCII bytes all lead to
        // quoting.
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '_' ||
               c == '-' || c == '+' || c == '$';
    });
    return plain ? *text : quotedValue(*text);
}

// A value the images hold, already in dump's words.
std::string imageText(const std::optional<std::string>& text)
{
    return text ? *text : std::string("(none)");
}

std::string frameText(const FrameName& frame)
{
    std::string text = frame.text();
    if (!frame.mnemonic.empty())
        text += " " + quotedValue(frame.mnemonic);
    return text;
}

// At least one of the two rows must be set, and both when `moved` is true, since they are
// dereferenced without a check. A frame moved from index 2 to index 4 reads "row 3 → 5".
std::string rowText(const FrameChange& change)
{
    if (change.moved)
        return "row " + std::to_string(*change.rowBefore + 1) + std::string(Arrow) +
               std::to_string(*change.rowAfter + 1);
    // The new row is preferred; the old one serves a frame that no longer has a new row.
    return "row " + std::to_string((change.rowAfter ? *change.rowAfter : *change.rowBefore) + 1);
}

std::string positionsText(const std::vector<std::uint16_t>& positions)
{
    std::string text;
    for (std::uint16_t position : positions)
        text += (text.empty() ? "" : ", ") + positionText(position);
    return text.empty() ? std::string("none") : text;
}

// Builds one line from the change, the frame, its row and its fields. `inWords` picks the wording
// for absent values: "(missing)" for stored texts, "(none)" for image values.
std::string frameLine(const FrameChange& change, bool inWords)
{
    const auto value = [inWords](const std::optional<std::string>& text) {
        return inWords ? wordsText(text) : imageText(text);
    };
    std::string line =
        std::string(frameChangeName(change.kind)) + ": " + frameText(change.frame) + ", " + rowText(change);
    std::string fields;
    for (const ValueChange& field : change.fields) {
        // An added or removed frame has just one side to show, so its fields are listed as "name
        // value" without an arrow, from `after` or `before` respectively.
        if (change.kind == FrameChangeKind::Added || change.kind == FrameChangeKind::Removed) {
            // The Mnemonic is in the frame's name already.
            if (field.name == "Mnemonic")
                continue;
            fields += (fields.empty() ? "" : ", ") + field.name + " " +
                      value(change.kind == FrameChangeKind::Added ? field.after : field.before);
        } else {
            fields += (fields.empty() ? "" : ", ") + field.name + " " + value(field.before) + std::string(Arrow) +
                      value(field.after);
        }
    }
    // The image positions follow the fields after a semicolon, because the positions are
    // themselves separated by commas.
    if (change.kind == FrameChangeKind::Added || change.kind == FrameChangeKind::Removed)
        fields += (fields.empty() ? "" : "; ") + std::string("image bytes ") + positionsText(change.positions);
    // The colon is left out when there is nothing to list, as for a frame that only changed its
    // row.
    if (!fields.empty())
        line += ": " + fields;
    // "(order only)" takes the place of the device note, so a Moved line doesn't carry both.
    if (change.kind == FrameChangeKind::Moved)
        line += " (order only)";
    else if (!change.device)
        line += " (not on the device)";
    return line;
}

std::string ownersText(const std::vector<ImageByteOwner>& owners)
{
    // No owner means that no frame uses this image byte, so one side of the arrow can read "free"
    // when a byte is gained or released.
    if (owners.empty())
        return "free";
    std::string text;
    for (const ImageByteOwner& owner : owners)
        text += (text.empty() ? "" : "; ") + ownerText(owner);
    return text;
}

// Pads to at least three digits, so 0x34 becomes "0x034". Offsets past 0xFFF, which a frame tables
// image can reach, simply take a fourth digit.
std::string hex3(std::size_t offset)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%03zX", offset);
    return text;
}

// An absent value becomes null and an empty text stays "", so scripts can tell them apart.
std::string jsonOptional(const std::optional<std::string>& text)
{
    return text ? jsonString(*text) : std::string("null");
}

// Scripts get null for NoImageByte and never see the marker's numeric value.
std::string jsonPosition(std::uint16_t position)
{
    return position == NoImageByte ? std::string("null") : std::to_string(position);
}

// Counts from 1 like the text output, so index 0 gives 1; null means the frame has no row on that
// side.
std::string jsonRow(const std::optional<std::size_t>& row)
{
    return row ? std::to_string(*row + 1) : std::string("null");
}

std::string jsonBool(bool value)
{
    return value ? "true" : "false";
}

// The quotes are part of the result, so it goes into the JSON as it is; passing it through
// jsonString() would quote it twice.
std::string jsonSideName(const ProjectSide* side)
{
    return side && side->isSent() ? "\"sent\"" : "\"received\"";
}

// The side is passed in once and repeated in each entry. The frame index is shown as a row counted
// from 1, while the byte within the frame is written unchanged.
std::string jsonOwners(const std::vector<ImageByteOwner>& owners, const ProjectSide* side)
{
    std::string text = "[";
    for (std::size_t i = 0; i < owners.size(); ++i) {
        const ImageByteOwner& owner = owners[i];
        text += (i ? ", " : "") + std::string("{\"side\": ") + jsonSideName(side) +
                ", \"id\": " + jsonString(owner.cobId) + ", \"mnemonic\": " + jsonString(owner.mnemonic) +
                ", \"row\": " + std::to_string(owner.frame + 1) + ", \"byte\": " + std::to_string(owner.frameByte) +
                "}";
    }
    return text + "]";
}

// `render` must return a std::string holding one complete JSON value. An empty vector gives "[]".
template <typename T, typename Render> std::string jsonList(const std::vector<T>& items, Render render)
{
    std::string text = "[";
    for (std::size_t i = 0; i < items.size(); ++i)
        text += (i ? ", " : "") + render(items[i]);
    return text + "]";
}

std::string jsonSource(const std::string& folder, DiffSourceKind kind)
{
    return "{\"folder\": " + jsonString(folder) + ", \"kind\": " + jsonString(sourceKindName(kind)) + "}";
}

} // namespace

// The order is fixed: a heading naming both folders, then a section for each kind of difference
// that is present, then one Summary line at the end.
std::vector<DiffLine> diffLines(const FolderDiff& diff)
{
    std::vector<DiffLine> lines;
    const auto heading = [&lines](std::string text) { lines.push_back({DiffLineKind::Heading, std::move(text)}); };
    // The flag sets the line's kind: Change for what reaches the device, Listed for what is shown
    // for information only.
    const auto change = [&lines](bool device, std::string text) {
        lines.push_back({device ? DiffLineKind::Change : DiffLineKind::Listed, std::move(text)});
    };
    // Stored texts are shown only when both folders are projects. With any other pairing, the
    // frame values get the wording used for image values.
    const bool inWords = diff.kindBefore == DiffSourceKind::Project && diff.kindAfter == DiffSourceKind::Project;

    heading("From " + diff.folderBefore + " (" + std::string(sourceKindName(diff.kindBefore)) + ") to " +
            diff.folderAfter + " (" + std::string(sourceKindName(diff.kindAfter)) + ")");

    if (!diff.settings.empty()) {
        heading("Settings (" + std::string(CommunicationFileName) + "):");
        // The settings reach the device through the parameter block, compared field by field below.
        for (const ValueChange& setting : diff.settings)
            change(!diff.parameterBlock.empty(),
                   setting.name + ": " + wordsText(setting.before) + std::string(Arrow) + wordsText(setting.after));
        // Explains why settings can differ without effect, for example when two spellings of a
        // number compile to the same bytes.
        if (diff.parameterBlock.empty())
            change(false, "(the parameter block stays the same)");
    }
    if (!diff.parameterBlock.empty()) {
        heading("Parameter block (" + std::string(Bank1FileName) + "):");
        for (const ValueChange& field : diff.parameterBlock)
            change(true, hex3(field.offset.value_or(0)) + " " + field.name + ": " + imageText(field.before) +
                             std::string(Arrow) + imageText(field.after));
    }
    // Each frame carries its own device flag, so one section can mix Change and Listed lines.
    if (!diff.frames.empty()) {
        heading("Frames:");
        for (const FrameChange& frame : diff.frames)
            change(frame.device, frameLine(frame, inWords));
    }
    if (!diff.mappings.empty()) {
        heading("Mapping:");
        // The side pointer is dereferenced here, so a mapping change must have one. A position may
        // be NoImageByte, so both go through positionText() and not std::to_string.
        for (const MappingChange& mapping : diff.mappings)
            change(true, frameText(mapping.frame) + " byte " + std::to_string(mapping.frameByte) + ": " +
                             std::string(mapping.frame.side->imageName) + " byte " + positionText(mapping.before) +
                             std::string(Arrow) + positionText(mapping.after));
    }
    if (!diff.owners.empty()) {
        heading("Image bytes whose owners change:");
        // An owner change is listed per image byte, so one remapped frame byte can appear twice:
        // at the position it left and at the one it took.
        for (const OwnerChange& owner : diff.owners)
            change(true, std::string(owner.side->imageName) + " byte " + std::to_string(owner.position) + ": " +
                             ownersText(owner.before) + std::string(Arrow) + ownersText(owner.after));
    }
    // An absent `images` means there is no byte comparison to show and the section is skipped. A
    // present but empty list means no byte differed, which is stated.
    if (diff.images) {
        heading("Compiled images, byte by byte:");
        if (diff.images->empty())
            change(false, std::string(Bank1FileName) + " and " + std::string(Bank2FileName) + " are the same");
        // These lines are Listed and not Change even though the bytes differ: they repeat at byte
        // level and don't decide the verdict, which comes from deviceChanges().
        for (const ImageByteChange& byte : *diff.images)
            change(false, byte.file + " " + hex3(byte.offset) + " " + byte.where + ": " + imageText(byte.before) +
                              std::string(Arrow) + imageText(byte.after));
    }

    // The heading with the folder names is always there, so a single line means that no section
    // was added.
    const bool any = lines.size() > 1;
    std::string summary = diff.deviceChanges() ? "The device changes."
                          : any                ? "Nothing changes on the device; the differences above are listed only."
                                               : "No differences; nothing changes on the device.";
    lines.push_back({DiffLineKind::Summary, std::move(summary)});
    return lines;
}

std::string renderDiffText(const FolderDiff& diff)
{
    std::string text;
    for (const DiffLine& line : diffLines(diff)) {
        // Headings and the summary stay at the left margin; the entries below a heading are
        // indented by two spaces.
        const bool indented = line.kind == DiffLineKind::Change || line.kind == DiffLineKind::Listed;
        text += (indented ? "  " : "") + line.text + "\n";
    }
    return text;
}

// The keys are written in a fixed order and each one is present even when its list is empty, so
// scripts needn't test for them. The result is one line ending in a newline.
std::string renderDiffJson(const FolderDiff& diff)
{
    std::string json = "{\"before\": " + jsonSource(diff.folderBefore, diff.kindBefore) +
                       ", \"after\": " + jsonSource(diff.folderAfter, diff.kindAfter) +
                       ", \"device_changes\": " + jsonBool(diff.deviceChanges());

    json += ", \"settings\": " + jsonList(diff.settings, [](const ValueChange& setting) {
                return "{\"element\": " + jsonString(setting.name) + ", \"old\": " + jsonOptional(setting.before) +
                       ", \"new\": " + jsonOptional(setting.after) + "}";
            });
    json += ", \"parameter_block\": " + jsonList(diff.parameterBlock, [](const ValueChange& field) {
                // Offsets are strings such as "0x1B4" because JSON has no hexadecimal numbers.
                return "{\"offset\": " + jsonString(hex3(field.offset.value_or(0))) +
                       ", \"name\": " + jsonString(field.name) + ", \"old\": " + jsonOptional(field.before) +
                       ", \"new\": " + jsonOptional(field.after) + "}";
            });
    json += ", \"frames\": " + jsonList(diff.frames, [](const FrameChange& frame) {
                // Slots without an image position are kept as null, so the index in the list still
                // matches the index in `positions`.
                std::string positions = "[";
                for (std::size_t i = 0; i < frame.positions.size(); ++i)
                    positions += (i ? ", " : "") + jsonPosition(frame.positions[i]);
                positions += "]";
                return "{\"change\": " + jsonString(frameChangeName(frame.kind)) +
                       ", \"side\": " + jsonSideName(frame.frame.side) + ", \"id\": " + jsonString(frame.frame.id()) +
                       ", \"format\": " + jsonString(frame.frame.format()) +
                       ", \"mnemonic\": " + jsonString(frame.frame.mnemonic) +
                       ", \"old_row\": " + jsonRow(frame.rowBefore) + ", \"new_row\": " + jsonRow(frame.rowAfter) +
                       ", \"moved\": " + jsonBool(frame.moved) + ", \"device\": " + jsonBool(frame.device) +
                       ", \"fields\": " +
                       jsonList(frame.fields,
                                [](const ValueChange& field) {
                                    // A field has a device flag of its own beside the frame's, so
                                    // a script can see which of several changed fields matter on
                                    // the device.
                                    return "{\"name\": " + jsonString(field.name) +
                                           ", \"old\": " + jsonOptional(field.before) +
                                           ", \"new\": " + jsonOptional(field.after) +
                                           ", \"device\": " + jsonBool(field.device) + "}";
                                }) +
                       ", \"positions\": " + positions + "}";
            });
    json += ", \"mapping\": " + jsonList(diff.mappings, [](const MappingChange& mapping) {
                return "{\"side\": " + jsonSideName(mapping.frame.side) +
                       ", \"id\": " + jsonString(mapping.frame.id()) +
                       ", \"format\": " + jsonString(mapping.frame.format()) +
                       ", \"byte\": " + std::to_string(mapping.frameByte) +
                       ", \"old\": " + jsonPosition(mapping.before) + ", \"new\": " + jsonPosition(mapping.after) + "}";
            });
    json += ", \"owners\": " + jsonList(diff.owners, [](const OwnerChange& owner) {
                // Both owner lists get the side of the image byte itself, since a byte belongs to
                // one image before and after the change.
                return "{\"image\": " + jsonString(owner.side->imageName) +
                       ", \"byte\": " + std::to_string(owner.position) +
                       ", \"old\": " + jsonOwners(owner.before, owner.side) +
                       ", \"new\": " + jsonOwners(owner.after, owner.side) + "}";
            });
    json += ", \"images\": ";
    // null and [] differ on purpose: null says there is no byte comparison, [] says it found no
    // difference.
    if (!diff.images)
        json += "null";
    else
        json += jsonList(*diff.images, [](const ImageByteChange& byte) {
            // `size` goes with `offset` because an entry may cover more than a single byte.
            return "{\"file\": " + jsonString(byte.file) + ", \"offset\": " + jsonString(hex3(byte.offset)) +
                   ", \"size\": " + std::to_string(byte.size) + ", \"where\": " + jsonString(byte.where) +
                   ", \"old\": " + jsonOptional(byte.before) + ", \"new\": " + jsonOptional(byte.after) + "}";
        });
    return json + "}\n";
}

} // namespace velmira
