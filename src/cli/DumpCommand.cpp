/*
 * Prints a compiled image file as a plain listing or as JSON. Control starts in runDump, which
 * parses the arguments, refuses images left by an interrupted save, opens the file, picks the kind
 * of image from its name or size, and checks the size before reading. A parameter block is then
 * decoded into fields and its checksum recomputed; a frame tables image is decoded record by
 * record. Both dump functions rely on the earlier size check and do not repeat it.
 */
#include "cli/Commands.h"
#include "core/base/AtomicFile.h"
#include "core/base/InputFile.h"
#include "core/base/MessageText.h"
#include "core/base/Workspace.h"
#include "core/compiler/ImageLayout.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace velmira::cli {

namespace {

// The digits argument is a minimum width, filled with zeros: hex(0x7A, 3) gives 0x07A, while a
// larger value is printed in full. A 32-bit value needs at most eight digits, so the buffer holds
// any result for the widths used here, 3 and 8.
std::string hex(std::uint32_t value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

// A JSON string of any bytes: control characters (C0, DEL, C1) as \u escapes,
// and every byte that is not part of valid UTF-8 (a file name may hold any)
// as the replacement character, so the output always parses.
std::string jsonString(std::string_view text)
{
    std::string quoted = "\"";
    char escaped[8];
    for (std::size_t at = 0; at < text.size();) {
        const auto c = static_cast<unsigned char>(text[at]);
        // A length of 0 marks a byte that starts no valid sequence. One replacement is written and
        // the loop moves on by that single byte, so decoding can pick up again at the next one.
        const std::size_t length = utf8SequenceLength(text, at);
        if (length == 0) {
            quoted += "\\uFFFD";
            ++at;
            continue;
        }
        unsigned control = 0x100;
        if (length == 1 && (c < 0x20 || c == 0x7F))
            control = c;
        else if (length == 2 && c == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0)
            control = static_cast<unsigned char>(text[at + 1]);
        if (c == '"')
            quoted += "\\\"";
        else if (c == '\\')
            quoted += "\\\\";
        else if (control != 0x100) {
            std::snprintf(escaped, sizeof escaped, "\\u%04X", control);
            quoted += escaped;
        } else
            quoted.append(text.substr(at, length));
        // Steps over the whole sequence, so a continuation byte is not examined on its own.
        at += length;
    }
    return quoted + "\"";
}

// One decoded field: `text` for the plain listing, `json` a ready JSON value.
struct Field
{
    // Byte position within the parameter block, printed in hex.
    std::size_t offset;
    std::string name;
    std::string text;
    std::string json;
};

Field numberField(std::size_t offset, std::string_view name, std::uint32_t value)
{
    return {offset, std::string(name), std::to_string(value), std::to_string(value)};
}

// Joins the bytes with dots in stored order: 10, 0, 0, 7 becomes 10.0.0.7. The JSON value is a
// quoted string, unlike that of numberField.
Field addressField(std::size_t offset, std::string_view name, std::span<const std::uint8_t> bytes)
{
    std::string dotted;
    for (std::uint8_t byte : bytes)
        dotted += (dotted.empty() ? "" : ".") + std::to_string(byte);
    return {offset, std::string(name), dotted, jsonString(dotted)};
}

// Summarises the bytes instead of listing them: "zero" when none is set, otherwise a count such as
// "3 of 16 bytes not zero".
Field reservedField(std::size_t offset, std::string_view name, std::span<const std::uint8_t> bytes)
{
    auto set = std::count_if(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b != 0; });
    std::string text = set == 0 ? std::string("zero")
                                : std::to_string(set) + " of " + std::to_string(bytes.size()) + " bytes not zero";
    return {offset, std::string(name), text, jsonString(text)};
}

std::vector<Field> paramBlockFields(const ParameterBlock& block)
{
    std::vector<Field> fields;
    // The visitor is instantiated once per member type, and fields are listed in the order
    // forEachParamField visits them. The integral test has to be if constexpr, because an integer
    // member could not be converted to the byte span the other two branches pass on. Address and
    // reserved fields are told apart at run time by their kind.
    forEachParamField([&]<typename T>(const ParamField<T>& field) {
        const T& value = block.*field.member;
        if constexpr (std::is_integral_v<T>)
            fields.push_back(numberField(field.offset, field.name, value));
        else if (field.kind == ParamFieldKind::Address)
            fields.push_back(addressField(field.offset, field.name, value));
        else
            fields.push_back(reservedField(field.offset, field.name, value));
    });
    return fields;
}

// Needs at least ParamBlockSize bytes, since the fixed-size span below is built without looking at
// the vector's length; runDump has checked this through wrongSize.
int dumpParamBlock(const std::string& name, const std::vector<std::uint8_t>& bytes, bool json, std::ostream& out,
                   std::ostream& err)
{
    std::span<const std::uint8_t, ParamBlockSize> image(bytes.data(), ParamBlockSize);
    const ParameterBlock block = ParameterBlock::fromBytes(image);
    // Computed from the raw bytes, not from the decoded block, and compared with the value stored
    // in the image.
    const std::uint32_t computed = paramBlockChecksum(image);
    const bool sound = computed == block.Checksum;

    const auto fields = paramBlockFields(block);
    if (json) {
        out << "{\"file\": " << jsonString(name) << ", \"image\": \"bank1\", \"size\": " << bytes.size()
            << ", \"fields\": [";
        for (std::size_t i = 0; i < fields.size(); ++i) {
            // The offset goes out as a quoted string because JSON has no hex numbers; the value is
            // already valid JSON and must not be quoted again.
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
            // Pads short names to 12 columns. Taking the maximum keeps a longer name whole, where
            // a plain resize to 12 would cut it.
            label.resize(std::max<std::size_t>(label.size(), 12), ' ');
            out << hex(static_cast<std::uint32_t>(field.offset), 3) << "  " << label << "  " << field.text << '\n';
        }
        out << "checksum: stored " << block.Checksum << ", computed " << computed << (sound ? ", ok" : ", WRONG")
            << '\n';
    }
    // A mismatch is reported after the full listing, so the fields can still be read, and the exit
    // status tells a script that the image is bad.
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

// Turns the raw direction and identifier into display text shared by both output forms. An unknown
// direction value is shown as its number instead of being rejected.
RecordView describe(const FrameRecord& record)
{
    RecordView view;
    view.direction = record.Direction == DirectionReceived ? "received"
                     : record.Direction == DirectionSent   ? "sent"
                                                           : "direction " + std::to_string(record.Direction);
    // The flag for 29-bit identifiers is stored in the same word as the identifier, so it is
    // masked out before printing. An identifier of 0x7F is shown as 0x07F without the flag and as
    // 0x0000007F with it.
    const bool extended = (record.CobId & ExtendedFrameBit) != 0;
    view.id = hex(record.CobId & ~ExtendedFrameBit, extended ? 8 : 3);
    view.format = extended ? "29-bit" : "11-bit";
    return view;
}

int dumpFrameRecords(const std::string& name, const std::vector<std::uint8_t>& bytes, bool json, std::ostream& out)
{
    // The division leaves no remainder because wrongSize has refused partial records. An empty
    // file passes that check and gives zero records, which prints as an empty list.
    const std::size_t count = bytes.size() / FrameRecordSize;
    if (json)
        out << "{\"file\": " << jsonString(name) << ", \"image\": \"bank2\", \"size\": " << bytes.size()
            << ", \"records\": [";
    else
        out << name << ": frame tables, " << count << (count == 1 ? " record\n" : " records\n");

    for (std::size_t i = 0; i < count; ++i) {
        // Record i starts at i * FrameRecordSize, so the records are read back to back with no
        // header before them.
        const auto record = FrameRecord::fromBytes(
            std::span<const std::uint8_t, FrameRecordSize>(bytes.data() + i * FrameRecordSize, FrameRecordSize));
        const RecordView view = describe(record);
        if (json) {
            out << (i ? ", " : "") << "{\"index\": " << i << ", \"direction\": " << jsonString(view.direction)
                << ", \"id\": " << jsonString(view.id) << ", \"format\": " << jsonString(view.format)
                << ", \"period\": " << record.TimerSend << ", \"timeout\": " << record.TimeOut
                << ", \"dimension\": " << unsigned{record.Dimension} << ", \"positions\": [";
            for (std::size_t n = 0; n < record.BytePos.size(); ++n) {
                out << (n ? ", " : "");
                // NoImageByte marks a position with no image byte. It becomes null here and a dash
                // in the plain listing, so it cannot be taken for a real position.
                if (record.BytePos[n] == NoImageByte)
                    out << "null";
                else
                    out << record.BytePos[n];
            }
            out << "]}";
        } else {
            // The braces around Dimension convert it to unsigned, so it prints as a number even if
            // its type is a character-sized integer.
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
    return 0;
}

// The size an image must have, checked before anything is read: a parameter
// block is 2048 bytes, a frame tables image at most 1024 records.
std::optional<std::string> wrongSize(const std::string& name, std::size_t size, bool parameterBlock)
{
    if (parameterBlock && size != ParamBlockSize)
        return name + ": wrong size for a parameter block: " + std::to_string(size) + " bytes instead of " +
               std::to_string(ParamBlockSize);
    // Zero is a whole number of records, so an empty frame tables image is accepted.
    if (!parameterBlock && (size % FrameRecordSize != 0 || size > FrameTableCapacity * FrameRecordSize))
        return name + ": wrong size for a frame tables image: " + std::to_string(size) +
               " bytes is not a whole number of " + std::to_string(FrameRecordSize) + "-byte records up to " +
               std::to_string(FrameTableCapacity);
    return std::nullopt;
}

} // namespace

// Returns 2 for bad arguments and 1 when the file is refused, unreadable or has a wrong checksum.
int runDump(Arguments args, std::ostream& out, std::ostream& err)
{
    bool json = false;
    std::optional<std::string> path;
    for (std::string_view arg : args) {
        // A second --json fails this test and, starting with a dash, also the next one, so it ends
        // as a usage error.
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

    const std::filesystem::path image(*path);
    const std::string name = image.filename().string();
    // Applies to the two exact file names, not to renamed copies. Either image is checked through
    // the bank1 path in its own folder, as one save covers the pair. If the check itself fails,
    // the dump stops too, with that error.
    if (name == Bank1FileName || name == Bank2FileName) {
        auto interrupted = interruptedSavePending(image.parent_path() / Bank1FileName);
        if (!interrupted || *interrupted) {
            err << "velmira-cli: " << name << ": "
                << (interrupted ? std::string(InterruptedImagesMessage) : interrupted.error().message()) << '\n';
            return 1;
        }
    }

    auto present = inputExists(*path);
    if (present && !*present) {
        err << "velmira-cli: cannot read " << *path << '\n';
        return 1;
    }
    // An error from the existence test is carried into the same Result type, so the check below
    // handles both kinds of failure.
    auto file = present ? InputFile::open(*path) : Result<InputFile>(std::unexpected(present.error()));
    if (!file) {
        err << "velmira-cli: " << file.error().message() << '\n';
        return 1;
    }
    // The name decides when it says which image the file is; otherwise the size must fit one.
    const std::size_t size = file->size();
    // Any name containing the text counts, such as old_bank1.bin. If both texts occur, bank1 wins.
    const bool namedBank1 = name.find("bank1") != std::string::npos;
    const bool namedBank2 = !namedBank1 && name.find("bank2") != std::string::npos;
    const bool recordsSize = size % FrameRecordSize == 0 && size <= FrameTableCapacity * FrameRecordSize;
    if (!namedBank1 && !namedBank2 && size != ParamBlockSize && !recordsSize) {
        err << "velmira-cli: " << name << ": not a bank1.bin (" << ParamBlockSize << " bytes) or bank2.bin (whole "
            << FrameRecordSize << "-byte records) image\n";
        return 1;
    }
    // The size decides just for names that mention neither image. A 2048-byte file called copy.bin
    // is read as a parameter block, while one called bank2_copy.bin is held to the rules for frame
    // tables. wrongSize then catches a name that does not fit the size.
    const bool parameterBlock = namedBank1 || (!namedBank2 && size == ParamBlockSize);
    if (auto problem = wrongSize(name, size, parameterBlock)) {
        err << "velmira-cli: " << *problem << '\n';
        return 1;
    }
    std::vector<std::uint8_t> bytes(size);
    if (auto read = file->read({reinterpret_cast<char*>(bytes.data()), bytes.size()}); !read) {
        err << "velmira-cli: " << read.error().message() << '\n';
        return 1;
    }

    return parameterBlock ? dumpParamBlock(name, bytes, json, out, err) : dumpFrameRecords(name, bytes, json, out);
}

} // namespace velmira::cli
