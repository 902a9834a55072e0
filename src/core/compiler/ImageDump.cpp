/*
 * Decodes the bytes of a compiled image and renders them as a plain listing or a single line of
 * JSON. Control enters through imageKindOf(), which picks the kind from the name and size, and
 * describeImage(), which checks the size again and hands the bytes to one of two describers. Those
 * wrap the raw bytes in fixed-size spans without checking the length themselves, so wrongSize()
 * has to run first. Nothing is kept between calls.
 */
#include "core/compiler/ImageDump.h"

#include "core/base/JsonText.h"

#include <cstdio>
#include <sstream>
#include <type_traits>
#include <vector>

namespace velmira {

namespace {

// `digits` is a minimum width: 5 with three digits gives "0x005", while a larger value keeps all
// its digits. The longest result, "0x" plus eight digits and the terminator, takes 11 of the 16
// chars.
std::string hex(std::uint32_t value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

// One decoded field: `text` for the plain listing, `json` a ready JSON value.
struct Field
{
    std::size_t offset;
    std::string name;
    std::string text;
    std::string json;
};

// Walks the layout table, so the fields come out in device order with the reserved areas among
// them, and a field added to the table shows up here by itself.
std::vector<Field> paramBlockFields(const ParameterBlock& block)
{
    std::vector<Field> fields;
    forEachParamField([&]<typename T>(const ParamField<T>& field) {
        std::string text = paramFieldText(block.*field.member, field.kind);
        // A number's decimal text is already valid JSON. Addresses and reserved areas are words
        // and need quoting. This must stay ahead of the push_back, which moves `text` away.
        std::string json = std::is_integral_v<T> ? text : jsonString(text);
        fields.push_back({field.offset, std::string(field.name), std::move(text), std::move(json)});
    });
    return fields;
}

ImageDescription describeParamBlock(std::string_view name, std::span<const std::uint8_t> bytes, bool json)
{
    ImageDescription description;
    std::ostringstream out;
    // The fixed extent makes a promise the compiler can't check: `bytes` must hold at least 2048
    // bytes, which describeImage() ensures through wrongSize().
    std::span<const std::uint8_t, ParamBlockSize> image(bytes.data(), ParamBlockSize);
    const ParameterBlock block = ParameterBlock::fromBytes(image);
    // Summed over the raw image, not over the decoded block, and compared with the value stored in
    // the block's last field.
    const std::uint32_t computed = paramBlockChecksum(image);
    const bool sound = computed == block.Checksum;

    const auto fields = paramBlockFields(block);
    if (json) {
        out << "{\"file\": " << jsonString(name) << ", \"image\": \"bank1\", \"size\": " << bytes.size()
            << ", \"fields\": [";
        for (std::size_t i = 0; i < fields.size(); ++i) {
            // Three hex digits cover the block, whose last field starts at 0x7FC.
            out << (i ? ", " : "")
                << "{\"offset\": " << jsonString(hex(static_cast<std::uint32_t>(fields[i].offset), 3))
                << ", \"name\": " << jsonString(fields[i].name) << ", \"value\": " << fields[i].json << '}';
        }
        out << "], \"checksum\": {\"stored\": " << block.Checksum << ", \"computed\": " << computed
            << ", \"ok\": " << (sound ? "true" : "false") << "}}\n";
    } else {
        out << name << ": parameter block, " << bytes.size() << " bytes\n";
        for (const Field& field : fields) {
            std::string label = field.name;
            // Pads the name to 12 columns so the values line up. The max() keeps a longer name
            // whole, since resize() alone would cut it.
            label.resize(std::max<std::size_t>(label.size(), 12), ' ');
            out << hex(static_cast<std::uint32_t>(field.offset), 3) << "  " << label << "  " << field.text << '\n';
        }
        out << "checksum: stored " << block.Checksum << ", computed " << computed << (sound ? ", ok" : ", WRONG")
            << '\n';
    }
    description.listing = std::move(out).str();
    // A wrong checksum is reported beside the listing, not instead of it, so the reader can still
    // see the values that led to it.
    if (!sound)
        description.problem = std::string(name) + ": wrong checksum: stored " + std::to_string(block.Checksum) +
                              ", computed " + std::to_string(computed);
    return description;
}

struct RecordView
{
    std::string direction;
    std::string id;
    std::string format;
};

// A direction byte other than 0 or 1 is shown by its number, for example "direction 7", so a
// damaged record is still listed.
RecordView describe(const FrameRecord& record)
{
    RecordView view;
    view.direction = record.Direction == DirectionReceived ? "received"
                     : record.Direction == DirectionSent   ? "sent"
                                                           : "direction " + std::to_string(record.Direction);
    view.id = recordIdText(record.CobId);
    view.format = recordFormatText(record.CobId);
    return view;
}

ImageDescription describeFrameRecords(std::string_view name, std::span<const std::uint8_t> bytes, bool json)
{
    std::ostringstream out;
    // The size is a whole multiple of 32 by now, so the division drops nothing. An empty image is
    // accepted and gives 0 records.
    const std::size_t count = bytes.size() / FrameRecordSize;
    if (json)
        out << "{\"file\": " << jsonString(name) << ", \"image\": \"bank2\", \"size\": " << bytes.size()
            << ", \"records\": [";
    else
        out << name << ": frame tables, " << count << (count == 1 ? " record\n" : " records\n");

    for (std::size_t i = 0; i < count; ++i) {
        // Record i starts at byte i * 32, so record 3 covers bytes 96 to 127.
        const auto record = FrameRecord::fromBytes(
            std::span<const std::uint8_t, FrameRecordSize>(bytes.data() + i * FrameRecordSize, FrameRecordSize));
        const RecordView view = describe(record);
        if (json) {
            // Dimension is a std::uint8_t, which a stream would print as a character; unsigned{}
            // makes it a number.
            out << (i ? ", " : "") << "{\"index\": " << i << ", \"direction\": " << jsonString(view.direction)
                << ", \"id\": " << jsonString(view.id) << ", \"format\": " << jsonString(view.format)
                << ", \"period\": " << record.TimerSend << ", \"timeout\": " << record.TimeOut
                << ", \"dimension\": " << unsigned{record.Dimension} << ", \"positions\": [";
            for (std::size_t n = 0; n < record.BytePos.size(); ++n) {
                out << (n ? ", " : "");
                // NoImageByte marks a slot without an image position. It becomes null here and '-'
                // in the listing, so it can't be mistaken for a real position.
                if (record.BytePos[n] == NoImageByte)
                    out << "null";
                else
                    out << record.BytePos[n];
            }
            out << "]}";
        } else {
            out << '#' << i << ' ' << view.direction << " id " << view.id << " (" << view.format << ") period "
                << record.TimerSend << " timeout " << record.TimeOut << " dimension " << unsigned{record.Dimension}
                << " bytes";
            for (std::uint16_t position : record.BytePos) {
                out << ' ';
                if (position == NoImageByte)
                    out << '-';
                else
                    out << position;
            }
            out << '\n';
        }
    }
    if (json)
        out << "]}\n";
    return {std::move(out).str(), std::nullopt};
}

// The size an image must have, checked before anything is read: a parameter
// block is 2048 bytes, a frame tables image at most 1024 records.
std::optional<std::string> wrongSize(std::string_view name, std::size_t size, bool parameterBlock)
{
    if (parameterBlock && size != ParamBlockSize)
        return std::string(name) + ": wrong size for a parameter block: " + std::to_string(size) +
               " bytes instead of " + std::to_string(ParamBlockSize);
    // The upper limit is 1024 * 32 = 32768 bytes. Size 0 passes as a table without records.
    if (!parameterBlock && (size % FrameRecordSize != 0 || size > FrameTableCapacity * FrameRecordSize))
        return std::string(name) + ": wrong size for a frame tables image: " + std::to_string(size) +
               " bytes is not a whole number of " + std::to_string(FrameRecordSize) + "-byte records up to " +
               std::to_string(FrameTableCapacity);
    return std::nullopt;
}

} // namespace

std::string recordIdText(std::uint32_t cobId)
{
    const bool extended = (cobId & ExtendedFrameBit) != 0;
    // Bit 31 is cleared before printing, so 0x98FF0001 is shown as 0x18FF0001. The width follows
    // the format: eight digits for extended identifiers, three for the others.
    return hex(cobId & ~ExtendedFrameBit, extended ? 8 : 3);
}

std::string recordFormatText(std::uint32_t cobId)
{
    return (cobId & ExtendedFrameBit) != 0 ? "29-bit" : "11-bit";
}

std::expected<ImageKind, std::string> imageKindOf(std::string_view fileName, std::size_t size)
{
    // The name decides when it says which image the file is; otherwise the size must fit one.
    const bool namedBank1 = fileName.find("bank1") != std::string_view::npos;
    // "bank1" wins when a name contains both words.
    const bool namedBank2 = !namedBank1 && fileName.find("bank2") != std::string_view::npos;
    const bool recordsSize = size % FrameRecordSize == 0 && size <= FrameTableCapacity * FrameRecordSize;
    if (!namedBank1 && !namedBank2 && size != ParamBlockSize && !recordsSize)
        return std::unexpected(std::string(fileName) + ": not a bank1.bin (" + std::to_string(ParamBlockSize) +
                               " bytes) or bank2.bin (whole " + std::to_string(FrameRecordSize) +
                               "-byte records) image");
    // 2048 bytes is also 64 whole records, so for a name that says nothing the parameter block
    // takes precedence at that size.
    const bool parameterBlock = namedBank1 || (!namedBank2 && size == ParamBlockSize);
    // Only a named file can fail here, as when "bank1" appears in the name of a 100-byte file.
    // Unnamed files of a wrong size were turned away above.
    if (auto problem = wrongSize(fileName, size, parameterBlock))
        return std::unexpected(std::move(*problem));
    return parameterBlock ? ImageKind::ParameterBlock : ImageKind::FrameRecords;
}

ImageDescription describeImage(std::string_view fileName, ImageKind kind, std::span<const std::uint8_t> bytes,
                               DumpFormat format)
{
    // A size that does not fit the kind is refused here too, so no caller can make the decoding read past the bytes.
    if (auto problem = wrongSize(fileName, bytes.size(), kind == ImageKind::ParameterBlock))
        return {{}, std::move(problem)};
    const bool json = format == DumpFormat::Json;
    return kind == ImageKind::ParameterBlock ? describeParamBlock(fileName, bytes, json)
                                             : describeFrameRecords(fileName, bytes, json);
}

} // namespace velmira
