/*
 * Gives each byte of a project's two EtherNet/IP images a PLC tag and writes the tags in one of
 * four formats. buildProjectTags() reads the settings once, then for each side fixes the image
 * size, collects the frame bytes that own each image byte and has nameImage() turn them into names
 * and descriptions. renderTags() checks the module name and passes the finished ProjectTags to one
 * renderer, which reads no documents. A byte's index in its list is its position in the image, so
 * the lists hold free bytes too. Both sides share one set of taken names.
 */
#include "core/exchange/TagExport.h"

#include "core/base/DelimitedText.h"
#include "core/base/FormatTable.h"
#include "core/base/InputFile.h"
#include "core/base/Text.h"
#include "core/base/TextToInt.h"
#include "core/base/Workspace.h"
#include "core/documents/ByteMap.h"
#include "core/documents/CommunicationSettings.h"
#include "core/documents/FrameTable.h"
#include "core/documents/XmlDocument.h"
#include "core/exchange/PlcXml.h"
#include "core/exchange/TextEncoding.h"
#include "core/imagemap/ImageMap.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <pugixml.hpp>
#include <set>
#include <sstream>

namespace velmira {

namespace {

// A frame byte that uses an image byte, with its frame's format for the description.
struct Owner
{
    ImageByteOwner frame;
    std::string type;
};

bool isAsciiLetter(char c)
{
    // Plain ranges instead of isalpha(), whose answer depends on the locale and which is undefined
    // for a negative char.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string cutName(std::string name, std::size_t length)
{
    // The cut comes before the trimming, since it can itself end on an underscore: "Motor_Temp"
    // cut to 6 is "Motor_" and ends as "Motor". The suffixes of nameImage() start with an
    // underscore, and the trimming keeps the joint from doubling it.
    if (name.size() > length)
        name.resize(length);
    while (!name.empty() && name.back() == '_')
        name.pop_back();
    return name;
}

std::string ownerText(const Owner& owner)
{
    std::string text = "Cob_Id " + owner.frame.cobId + " " + owner.type + ", frame row " +
                       std::to_string(owner.frame.frame + 1) + " byte " + std::to_string(owner.frame.frameByte);
    if (!owner.frame.mnemonic.empty())
        text += " (" + owner.frame.mnemonic + ")";
    return text;
}

// The stem of a used byte's name: the frame's Mnemonic, or its row and identifier without one.
std::string ownerTagStem(const Owner& owner)
{
    // The test runs on the reduced name, because a mnemonic such as "--" is not empty but leaves
    // nothing usable. The raw text is returned; uniqueTagName() reduces it.
    if (!tagName(owner.frame.mnemonic).empty())
        return owner.frame.mnemonic;
    auto id = textToInt(owner.frame.cobId);
    char hex[16];
    // Row 0 with identifier 385 gives "F1_181". An identifier that is not a number counts as 0,
    // and the row number still tells such frames apart.
    std::snprintf(hex, sizeof hex, "%X", id ? static_cast<std::uint32_t>(*id) : 0u);
    return "F" + std::to_string(owner.frame.frame + 1) + "_" + hex;
}

Result<std::int32_t> compiledImageSize(XmlElement root, bool present, const CommunicationSettingRow& setting)
{
    // The sizes the image compiler gives the device: none without settings, the default for an unusable value.
    if (!present)
        return BuiltInDeviceSettings.imageSize;
    const std::int32_t size = compiledNumber(root, setting);
    // Both ends of the range are allowed. A size outside it is reported and not clamped, since
    // tags for another size would not match the device.
    if (size < setting.range.low || size > setting.range.high)
        return fail({.file = std::string(CommunicationFileName),
                     .attribute = std::string(setting.element),
                     .text = std::string(setting.element) + " " + std::to_string(size) + " is not an image size from " +
                             std::to_string(setting.range.low) + " to " + std::to_string(setting.range.high)});
    return size;
}

// The image map of one side, at the size the device is compiled with, as owners per image byte.
Result<std::vector<std::vector<Owner>>> readOwners(const std::string& projectDir, const ProjectSide& side,
                                                   std::int32_t size, std::vector<std::string>& warnings)
{
    auto state = openByteMap(byteMapPaths(projectDir, side), side);
    if (!state)
        return std::unexpected(state.error());
    // Must precede buildImageMap(), so that the map is built at the compiled size, whatever size
    // openByteMap() put into the state.
    state->imageSize = size;
    const ImageMap map = buildImageMap(side, *state);
    auto table = loadFrameTable(joinPath(projectDir, side.frameFileName), side);
    if (!table)
        return std::unexpected(table.error());

    std::vector<std::vector<Owner>> owners(map.size());
    for (const ImageByte& byte : map.bytes) {
        for (const ImageByteOwner& frame : byte.owners) {
            Owner owner{frame, table->table.cell(frame.frame, TypeColumn)};
            // A position equal to the size is already outside: in an image of 64 bytes the last is
            // 63, and a frame byte at 64 gives a warning instead of a tag. The export goes on with
            // the rest.
            if (byte.position < owners.size())
                owners[byte.position].push_back(std::move(owner));
            else
                warnings.push_back(std::string(side.mapFileName) + ": " + ownerText(owner) + " is at byte " +
                                   std::to_string(byte.position) + ", beyond the image of " +
                                   std::to_string(owners.size()) + " bytes: no tag");
        }
    }
    return owners;
}

std::string imageWord(bool input)
{
    return std::string((input ? ReceivedSide : SentSide).imageName);
}

// The image's bytes as tags; used bytes take names from `taken`.
ImageTags nameImage(bool input, const std::vector<std::vector<Owner>>& owners, std::optional<std::size_t> pollByte,
                    std::set<std::string>& taken)
{
    ImageTags image{input, {}};
    for (std::size_t byte = 0; byte < owners.size(); ++byte) {
        ImageTag tag;
        const std::string where = imageWord(input) + " byte " + std::to_string(byte);
        const bool poll = pollByte && *pollByte == byte;
        // A byte is free only if no frame byte uses it and it is not the poll byte.
        if (owners[byte].empty() && !poll) {
            tag.name = uniqueTagName(input ? "In_Spare" : "Out_Spare", "_" + std::to_string(byte), taken);
            tag.description = where + ": free";
        } else {
            tag.used = true;
            // With several owners the first one names the tag, while the description below lists
            // all of them. Mnemonic "Pump" with data byte 3 gives "Pump_B3".
            if (owners[byte].empty())
                tag.name = uniqueTagName("CAN_Polls", "", taken);
            else
                tag.name = uniqueTagName(ownerTagStem(owners[byte].front()),
                                         "_B" + std::to_string(owners[byte].front().frame.frameByte), taken);
            tag.description = where + ":";
            for (std::size_t i = 0; i < owners[byte].size(); ++i)
                tag.description += (i ? "; " : " ") + ownerText(owners[byte][i]);
            // A poll byte that frames use too keeps its frame name and gets the poll text after a
            // semicolon.
            if (poll)
                tag.description += std::string(owners[byte].empty() ? " " : "; ") + "CAN poll byte";
        }
        image.bytes.push_back(std::move(tag));
    }
    return image;
}

// --- formats ----------------------------------------------------------------

std::string renderCsv(const ProjectTags& tags)
{
    std::string out = "image,byte,tag,description\n";
    for (const ImageTags* image : {&tags.input, &tags.output}) {
        for (std::size_t byte = 0; byte < image->bytes.size(); ++byte) {
            out += imageWord(image->input) + "," + std::to_string(byte) + ",";
            appendCsvCell(out, image->bytes[byte].name);
            out += ',';
            appendCsvCell(out, image->bytes[byte].description);
            out += '\n';
        }
    }
    return out;
}

std::string renderLogixCsv(const ProjectTags& tags, const TagExportOptions& options)
{
    std::string out;
    auto line = [&out](std::string text) { out += text + "\r\n"; };
    auto remark = [&line](std::string_view text) {
        std::string row = "remark,";
        appendCsvCell(row, text, CsvQuoting::Always);
        line(std::move(row));
    };
    remark("CSV-Import-Export");
    remark("Date = " + options.timestamp);
    remark("Tags of the EtherNet/IP images of project " + tags.projectName + ", module " + options.module);
    line("0.3");
    line("TYPE,SCOPE,NAME,DESCRIPTION,DATATYPE,SPECIFIER,ATTRIBUTES");
    for (const ImageTags* image : {&tags.input, &tags.output}) {
        const std::string base = options.module + (image->input ? ":I" : ":O");
        // Used bytes come first, as aliases: byte 3 of the input of a module Gate becomes a tag
        // pointing at Gate:I.Data[3].
        for (std::size_t byte = 0; byte < image->bytes.size(); ++byte) {
            const ImageTag& tag = image->bytes[byte];
            if (!tag.used)
                continue;
            std::string row = "ALIAS,," + tag.name + ",";
            appendCsvCell(row, tag.description, CsvQuoting::Always);
            row += ",\"\",\"" + base + ".Data[" + std::to_string(byte) +
                   "]\",\"(RADIX := Decimal, ExternalAccess := Read/Write)\"";
            line(row);
        }
        // The comments attach to the module's own data elements and cover free bytes as well. Each
        // starts with the tag name, and this is the only place where a spare's name appears in
        // this format.
        for (std::size_t byte = 0; byte < image->bytes.size(); ++byte) {
            const ImageTag& tag = image->bytes[byte];
            std::string row = "COMMENT,," + base + ",";
            appendCsvCell(row, tag.name + ": " + tag.description, CsvQuoting::Always);
            row += ",\"SINT\",\"" + base + ".Data[" + std::to_string(byte) + "]\",";
            line(row);
        }
    }
    return out;
}

std::string userTypeName(const TagExportOptions& options, bool input)
{
    return options.module + (input ? "_In" : "_Out");
}

Result<std::string> renderL5x(const ProjectTags& tags, const TagExportOptions& options)
{
    // Logix takes no user data type without members.
    for (const ImageTags* image : {&tags.input, &tags.output}) {
        if (image->bytes.empty())
            return fail("the " + imageWord(image->input) +
                        " image has 0 bytes, and an L5X data type needs at least one member: set the image sizes "
                        "with Set Communication (" +
                        std::string((image->input ? ReceivedSide : SentSide).sizeElement()) + " in " +
                        std::string(CommunicationFileName) + ")");
    }
    pugi::xml_document document;
    addXmlDeclaration(document, true);
    // TargetName must equal the name of the type marked Target below, so both come from
    // userTypeName() for the input side.
    pugi::xml_node content = addLogixContent(document, userTypeName(options, true), "DataType", "", options.timestamp);
    pugi::xml_node controller = content.append_child("Controller");
    controller.append_attribute("Use") = "Context";
    const std::string controllerName = tagName(tags.projectName).empty() ? "Project" : tagName(tags.projectName);
    controller.append_attribute("Name") = controllerName.c_str();
    pugi::xml_node types = controller.append_child("DataTypes");
    types.append_attribute("Use") = "Context";
    for (const ImageTags* image : {&tags.input, &tags.output}) {
        pugi::xml_node type = types.append_child("DataType");
        // The input type is what the file exports; the output type comes with it.
        type.append_attribute("Use") = image->input ? "Target" : "Context";
        type.append_attribute("Name") = userTypeName(options, image->input).c_str();
        type.append_attribute("Family") = "NoFamily";
        type.append_attribute("Class") = "User";
        const std::string about = "The EtherNet/IP " + imageWord(image->input) + " image of project " +
                                  tags.projectName + ", " + std::to_string(image->bytes.size()) + " bytes";
        type.append_child("Description").append_child(pugi::node_cdata).set_value(about.c_str());
        pugi::xml_node members = type.append_child("Members");
        // Every byte becomes a member in image order, spares included. Leaving one out would move
        // every later tag one byte forward, away from its data.
        for (const ImageTag& tag : image->bytes) {
            pugi::xml_node member = members.append_child("Member");
            member.append_attribute("Name") = tag.name.c_str();
            member.append_attribute("DataType") = "SINT";
            member.append_attribute("Dimension") = "0";
            member.append_attribute("Radix") = "Decimal";
            member.append_attribute("Hidden") = "false";
            member.append_attribute("ExternalAccess") = "Read/Write";
            member.append_child("Description").append_child(pugi::node_cdata).set_value(tag.description.c_str());
        }
    }
    return xmlText(document);
}

std::string renderPlcOpen(const ProjectTags& tags, const TagExportOptions& options)
{
    pugi::xml_document document;
    addXmlDeclaration(document, false);
    auto [project, content] = addPlcOpenHead(document, tags.projectName, options.timestamp);
    addPlcOpenCoordinates(content);
    pugi::xml_node types = project.append_child("types");
    pugi::xml_node dataTypes = types.append_child("dataTypes");
    for (const ImageTags* image : {&tags.input, &tags.output}) {
        pugi::xml_node type = dataTypes.append_child("dataType");
        type.append_attribute("name") = userTypeName(options, image->input).c_str();
        pugi::xml_node members = type.append_child("baseType").append_child("struct");
        for (const ImageTag& tag : image->bytes) {
            pugi::xml_node variable = members.append_child("variable");
            variable.append_attribute("name") = tag.name.c_str();
            variable.append_child("type").append_child("BYTE");
            variable.append_child("documentation").append_child("xhtml:p").text() = tag.description.c_str();
        }
        const std::string about = "The EtherNet/IP " + imageWord(image->input) + " image of project " +
                                  tags.projectName + ", " + std::to_string(image->bytes.size()) + " bytes";
        type.append_child("documentation").append_child("xhtml:p").text() = about.c_str();
    }
    // The schema expects pous and instances with configurations even where a file holds only data
    // types, so they are written empty.
    types.append_child("pous");
    project.append_child("instances").append_child("configurations");
    return xmlText(document);
}

} // namespace

std::optional<TagFormat> tagFormatOf(std::string_view name)
{
    return formatNamed(TagFormats, name);
}

const TagFormatInfo& tagFormatInfo(TagFormat format)
{
    return formatEntry(TagFormats, format);
}

std::string tagFormatNames()
{
    return formatNameList(TagFormats);
}

std::string uniqueTagName(std::string_view stem, const std::string& suffix, std::set<std::string>& taken,
                          std::string_view fallback)
{
    std::string reduced = tagName(stem);
    if (reduced.empty())
        reduced = std::string(fallback);
    // The stem gives way and the suffix stays whole, so the byte number survives in a long name.
    // The suffix must be shorter than MaxTagNameLength, since the subtraction is unsigned and
    // would wrap.
    std::string name = cutName(reduced, MaxTagNameLength - suffix.size()) + suffix;
    // insert() both tests and reserves the name. The set holds lower-case names because PLC names
    // ignore case, so "pump_B1" after "Pump_B1" becomes "pump_B1_2", and the next one "pump_B1_3".
    // Each try cuts the stem anew, as the tail can grow.
    for (int number = 2; !taken.insert(toLowerAscii(name)).second; ++number) {
        const std::string tail = suffix + "_" + std::to_string(number);
        name = cutName(reduced, MaxTagNameLength - tail.size()) + tail;
    }
    return name;
}

std::string tagName(std::string_view text)
{
    std::string name;
    for (char c : text) {
        // Works byte by byte, so a UTF-8 letter outside ASCII counts as several unusable bytes:
        // "Öl Druck" becomes "l_Druck".
        const char kept = isAsciiLetter(c) || isAsciiDigit(c) ? c : '_';
        // Drops leading underscores and shortens runs to one, so " Motor--Temp" becomes
        // "Motor_Temp".
        if (kept == '_' && (name.empty() || name.back() == '_'))
            continue;
        name += kept;
    }
    // A tag name may not start with a digit: "2nd pump" becomes "T_2nd_pump". The prefix is added
    // before the cut so that it counts towards the length.
    if (!name.empty() && isAsciiDigit(name.front()))
        name = "T_" + name;
    return cutName(std::move(name), MaxTagNameLength);
}

Result<ProjectTags> buildProjectTags(const std::string& projectDir)
{
    ProjectTags tags;
    // A path with a trailing slash has an empty filename(), so for "plant/line1/" the parent path
    // supplies the name "line1".
    std::string folderName = std::filesystem::path(projectDir).lexically_normal().filename().string();
    if (folderName.empty())
        folderName = std::filesystem::path(projectDir).lexically_normal().parent_path().filename().string();
    // A folder name may hold any bytes; the files must stay well-formed UTF-8.
    tags.projectName = exportableText(folderName);

    const std::string communicationPath = joinPath(projectDir, CommunicationFileName);
    // Declared outside the branch below because root points into it and is used until the last
    // side is done.
    XmlDocument settings;
    auto present = inputExists(communicationPath);
    if (!present)
        return std::unexpected(present.error());
    XmlElement root;
    if (*present) {
        auto loaded = loadDocument(communicationPath);
        if (!loaded)
            return std::unexpected(loaded.error());
        settings = std::move(*loaded);
        root = documentRoot(*settings);
    }

    // One set for both sides: the aliases of both images share the controller's scope, so a
    // mnemonic used in both must not give the same name twice.
    std::set<std::string> taken;
    for (const ProjectSide* side : ProjectSides) {
        auto size = compiledImageSize(root, *present, *side->sizeSetting);
        if (!size)
            return std::unexpected(size.error());
        auto owners = readOwners(projectDir, *side, *size, tags.warnings);
        if (!owners)
            return std::unexpected(owners.error());
        std::optional<std::size_t> pollByte;
        // The byte the device reads its polls from, as compiled, is a byte of the output image.
        if (side->isSent() && *present) {
            // The poll position counts only inside the image: at a size of 64, 63 is taken, while
            // -1 or 64 marks no byte.
            if (const auto position = compiledCanPollByte(root); position && *position >= 0 && *position < *size)
                pollByte = static_cast<std::size_t>(*position);
        }
        (side->isSent() ? tags.output : tags.input) = nameImage(!side->isSent(), *owners, pollByte, taken);
    }
    return tags;
}

Status checkModuleName(const std::string& module)
{
    // A valid name is one that tagName() leaves unchanged: "Gate_1" passes, while "1Gate",
    // "Gate__1" and "Gate_" do not. The empty name needs its own test, as it also comes back
    // unchanged.
    if (module.empty() || tagName(module) != module || module.size() > MaxModuleNameLength)
        return fail("the module name \"" + module +
                    "\" must start with a letter and hold only letters, digits and single underscores, at most " +
                    std::to_string(MaxModuleNameLength) + " characters (its type names add _In and _Out)");
    return {};
}

std::string tagExportTimestamp()
{
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    // SOURCE_DATE_EPOCH is the usual variable for reproducible output: seconds since 1970 that
    // replace the clock, so that repeated exports carry the same date.
    if (const char* fixed = std::getenv("SOURCE_DATE_EPOCH")) {
        char* end = nullptr;
        const long long seconds = std::strtoll(fixed, &end, 10);
        // The whole text must be a number: an empty value, "12x" or a negative figure is ignored
        // and the clock stands.
        if (end != fixed && *end == '\0' && seconds >= 0)
            now = static_cast<std::time_t>(seconds);
    }
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::string logixExportDate(const std::string& timestamp)
{
    std::tm utc{};
    // All six numbers must be read; otherwise the text is passed on as it came. What follows the
    // seconds, such as the Z, is ignored.
    if (std::sscanf(timestamp.c_str(), "%d-%d-%dT%d:%d:%d", &utc.tm_year, &utc.tm_mon, &utc.tm_mday, &utc.tm_hour,
                    &utc.tm_min, &utc.tm_sec) != 6)
        return timestamp;
    utc.tm_year -= 1900;
    utc.tm_mon -= 1;
    // With the weekday filled in, "2024-03-05T06:07:08Z" becomes "Tue Mar 05 06:07:08 2024".
    // timegm() reads the fields as UTC, where mktime() would shift them by the local time zone.
    const std::time_t moment = timegm(&utc); // also gives the weekday
    gmtime_r(&moment, &utc);
    char text[40];
    std::strftime(text, sizeof text, "%a %b %d %H:%M:%S %Y", &utc);
    return text;
}

std::string moduleSizesText(const ProjectTags& tags, const std::string& module)
{
    return module + ": input " + std::to_string(tags.input.bytes.size()) + " bytes, output " +
           std::to_string(tags.output.bytes.size()) +
           " bytes (the sizes of the generic EtherNet/IP module's connection)";
}

Result<std::string> renderTags(const ProjectTags& tags, TagFormat format, const TagExportOptions& options)
{
    // Checked for every format, even the plain CSV, which does not use the module name.
    if (Status module = checkModuleName(options.module); !module)
        return std::unexpected(module.error());
    switch (format) {
    case TagFormat::Csv:
        return renderCsv(tags);
    case TagFormat::RockwellCsv:
        return renderLogixCsv(tags, options);
    case TagFormat::L5x:
        return renderL5x(tags, options);
    // PLCopen leaves the switch for the return below, so the function ends in a return without a
    // default label, and a compiler can still warn about a format that has no case.
    case TagFormat::PlcOpen:
        break;
    }
    return renderPlcOpen(tags, options);
}

} // namespace velmira
