#include "cli/Commands.h"
#include "core/compiler/ImageLayout.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace velmira::cli {

namespace {

std::string hex(std::uint32_t value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

std::string jsonString(std::string_view text)
{
    std::string quoted = "\"";
    for (char c : text) {
        switch (c) {
        case '"':
            quoted += "\\\"";
            break;
        case '\\':
            quoted += "\\\\";
            break;
        case '\n':
            quoted += "\\n";
            break;
        case '\r':
            quoted += "\\r";
            break;
        case '\t':
            quoted += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
                quoted += escaped;
            } else {
                quoted += c;
            }
        }
    }
    return quoted + "\"";
}

// One decoded field: `text` for the plain listing, `json` a ready JSON value.
struct Field
{
    std::size_t offset;
    std::string name;
    std::string text;
    std::string json;
};

Field numberField(std::size_t offset, std::string name, std::uint32_t value)
{
    return {offset, std::move(name), std::to_string(value), std::to_string(value)};
}

Field addressField(std::size_t offset, std::string name, const IpBytes& bytes)
{
    std::string dotted = std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." + std::to_string(bytes[2]) +
                         "." + std::to_string(bytes[3]);
    return {offset, std::move(name), dotted, jsonString(dotted)};
}

template <std::size_t N> Field reservedField(std::size_t offset, const std::array<std::uint8_t, N>& bytes)
{
    auto set = std::count_if(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b != 0; });
    std::string text =
        set == 0 ? std::string("zero") : std::to_string(set) + " of " + std::to_string(N) + " bytes not zero";
    return {offset, "reserved", text, jsonString(text)};
}

std::vector<Field> paramBlockFields(const TParamBlock& block)
{
    return {
        numberField(0x000, "CanBitRate", block.CanBitRate),
        reservedField(0x004, block.Reserved004),
        numberField(0x00C, "Fixed", block.FixedBaud1),
        reservedField(0x010, block.Reserved010),
        addressField(0x028, "IpAddress", block.IpAddress),
        addressField(0x02C, "SubnetMask", block.SubnetMask),
        addressField(0x030, "Gateway", block.Gateway),
        numberField(0x034, "Fixed", block.FixedWord),
        numberField(0x036, "Port", block.Port1),
        numberField(0x038, "Port", block.Port2),
        reservedField(0x03A, block.Reserved03A),
        numberField(0x03C, "Fixed", block.FixedBaud2),
        reservedField(0x040, block.Reserved040),
        numberField(0x060, "Fixed", block.FixedByte),
        reservedField(0x061, block.Reserved061),
        numberField(0x070, "FrameCount", block.FrameCount),
        numberField(0x074, "NumByteIn", block.NumByteIn),
        numberField(0x078, "NumByteOut", block.NumByteOut),
        reservedField(0x07C, block.Reserved07C),
        numberField(0x1B4, "CanPolls", block.CanPolls),
        reservedField(0x1B8, block.Reserved1B8),
        numberField(0x7FC, "Checksum", block.Checksum),
    };
}

int dumpParamBlock(const std::string& name, const std::vector<std::uint8_t>& bytes, bool json, std::ostream& out,
                   std::ostream& err)
{
    if (bytes.size() != ParamBlockSize) {
        err << "velmira-cli: " << name << ": wrong size for a parameter block: " << bytes.size() << " bytes instead of "
            << ParamBlockSize << '\n';
        return 1;
    }
    std::span<const std::uint8_t, ParamBlockSize> image(bytes.data(), ParamBlockSize);
    const TParamBlock block = TParamBlock::fromBytes(image);
    const std::uint32_t computed = paramBlockChecksum(image);
    const bool sound = computed == block.Checksum;

    const auto fields = paramBlockFields(block);
    if (json) {
        out << "{\"file\": " << jsonString(name) << ", \"image\": \"bank1\", \"size\": " << bytes.size()
            << ", \"fields\": [";
        for (std::size_t i = 0; i < fields.size(); ++i) {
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
            label.resize(std::max<std::size_t>(label.size(), 12), ' ');
            out << hex(static_cast<std::uint32_t>(field.offset), 3) << "  " << label << "  " << field.text << '\n';
        }
        out << "checksum: stored " << block.Checksum << ", computed " << computed << (sound ? ", ok" : ", WRONG")
            << '\n';
    }
    if (!sound) {
        err << "velmira-cli: " << name << ": wrong checksum: stored " << block.Checksum << ", computed " << computed
            << '\n';
        return 1;
    }
    return 0;
}

struct RecordView
{
    std::string direction;
    std::string id;
    std::string format;
};

RecordView describe(const TFrameRecord& record)
{
    RecordView view;
    view.direction = record.Direction == DirectionReceived ? "received"
                     : record.Direction == DirectionSent   ? "sent"
                                                           : "direction " + std::to_string(record.Direction);
    const bool extended = (record.CobId & ExtendedFrameBit) != 0;
    view.id = hex(record.CobId & ~ExtendedFrameBit, extended ? 8 : 3);
    view.format = extended ? "29-bit" : "11-bit";
    return view;
}

int dumpFrameRecords(const std::string& name, const std::vector<std::uint8_t>& bytes, bool json, std::ostream& out,
                     std::ostream& err)
{
    if (bytes.size() % FrameRecordSize != 0 || bytes.size() > FrameTableCapacity * FrameRecordSize) {
        err << "velmira-cli: " << name << ": wrong size for a frame tables image: " << bytes.size()
            << " bytes is not a whole number of " << FrameRecordSize << "-byte records up to " << FrameTableCapacity
            << '\n';
        return 1;
    }
    const std::size_t count = bytes.size() / FrameRecordSize;
    if (json)
        out << "{\"file\": " << jsonString(name) << ", \"image\": \"bank2\", \"size\": " << bytes.size()
            << ", \"records\": [";
    else
        out << name << ": frame tables, " << count << " records\n";

    for (std::size_t i = 0; i < count; ++i) {
        const auto record = TFrameRecord::fromBytes(
            std::span<const std::uint8_t, FrameRecordSize>(bytes.data() + i * FrameRecordSize, FrameRecordSize));
        const RecordView view = describe(record);
        if (json) {
            out << (i ? ", " : "") << "{\"index\": " << i << ", \"direction\": " << jsonString(view.direction)
                << ", \"id\": " << jsonString(view.id) << ", \"format\": " << jsonString(view.format)
                << ", \"period\": " << record.TimerSend << ", \"timeout\": " << record.TimeOut
                << ", \"dimension\": " << unsigned{record.Dimension} << ", \"positions\": [";
            for (std::size_t n = 0; n < record.BytePos.size(); ++n) {
                out << (n ? ", " : "");
                if (record.BytePos[n] == NoBytePosition)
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
                if (position == NoBytePosition)
                    out << '-';
                else
                    out << position;
            }
            out << '\n';
        }
    }
    if (json)
        out << "]}\n";
    return 0;
}

std::optional<std::vector<std::uint8_t>> readImage(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

} // namespace

int runDump(Arguments args, std::ostream& out, std::ostream& err)
{
    bool json = false;
    std::optional<std::string> path;
    for (std::string_view arg : args) {
        if (arg == "--json" && !json) {
            json = true;
        } else if (!path && !arg.empty() && arg.front() != '-') {
            path = std::string(arg);
        } else {
            err << "velmira-cli: dump takes an optional --json and one image file\n\n";
            return 2;
        }
    }
    if (!path) {
        err << "velmira-cli: dump needs an image file\n\n";
        return 2;
    }

    auto bytes = readImage(*path);
    if (!bytes) {
        err << "velmira-cli: cannot read " << *path << '\n';
        return 1;
    }
    const std::string name = std::filesystem::path(*path).filename().string();
    bool parameterBlock = bytes->size() == ParamBlockSize;
    if (name.find("bank1") != std::string::npos)
        parameterBlock = true;
    else if (name.find("bank2") != std::string::npos)
        parameterBlock = false;

    return parameterBlock ? dumpParamBlock(name, *bytes, json, out, err)
                          : dumpFrameRecords(name, *bytes, json, out, err);
}

} // namespace velmira::cli
