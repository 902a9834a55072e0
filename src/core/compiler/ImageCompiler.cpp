/*
 * Turns a project's documents into two in-memory images and saves them as bank1.bin and bank2.bin.
 * The frame documents and their byte maps become fixed-size records first, because the number of
 * records goes into the parameter block, which is then filled from pargen.xml and sealed with a
 * checksum. One flag links compiling to writing: it is cleared when a compile step starts, set
 * once both images are complete, and checked before the disk is touched. Errors travel back as
 * return values, and the first one ends the compile.
 */
#include "core/compiler/ImageCompiler.h"

#include "core/base/AtomicFile.h"
#include "core/base/FolderLock.h"
#include "core/base/MessageText.h"
#include "core/base/Text.h"
#include "core/base/TextToInt.h"
#include "core/documents/ByteMapDocument.h"
#include "core/documents/FrameTable.h"
#include "core/documents/ProjectSide.h"
#include "core/documents/XmlDocument.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velmira {

namespace fs = std::filesystem;

namespace {

// Keeps the lowest eight bits, so a number outside 0 to 255 wraps instead of failing: 256 gives 0,
// 300 gives 44 and -1 gives 255.
std::uint8_t low8(std::int32_t value)
{
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) & 0xFFu);
}

// The attribute names of a frame document, resolved once for all its rows.
struct FrameNames
{
    // The names are resolved against one document, so compileFrames builds a new set for each
    // frame document.
    explicit FrameNames(const XmlTree& document)
        : cobId(document, CobIdAttribute), type(document, TypeAttribute), dimension(document, DimensionAttribute),
          timeOut(document, TimeOutAttribute), timerSend(document, TimerSendAttribute),
          sendType(document, SendTypeAttribute)
    {
    }
    XmlName cobId;
    XmlName type;
    XmlName dimension;
    XmlName timeOut;
    XmlName timerSend;
    XmlName sendType;
};

// Reads the attributes of one frame row; `row` is 0-based, messages count from 1.
class RowReader
{
public:
    // The file name is held as a view, so the text it points to must outlive the reader.
    RowReader(std::string_view file, std::size_t row, XmlElement element) : m_file(file), m_row(row), m_element(element)
    {
    }

    Result<std::string_view> text(const XmlName& name) const
    {
        auto value = m_element.attribute(name);
        if (!value)
            return fail(missingAttribute(m_file, m_row, name.text()));
        return *value;
    }

    // Goes through text(), so a missing attribute is reported as missing and not as a bad number.
    // The number rule applies: "0x1F4" reads as 500, while "500 " is refused for its trailing
    // blank.
    Result<std::int32_t> number(const XmlName& name) const
    {
        auto value = text(name);
        if (!value)
            return std::unexpected(value.error());
        auto number = textToInt(*value);
        if (!number)
            return fail(attributeNotANumber(m_file, m_row, name.text(), *value));
        return *number;
    }

private:
    std::string_view m_file;
    std::size_t m_row;
    XmlElement m_element;
};

// Builds one record without its byte positions, which compileFrames adds later from the map. The
// first missing or non-numeric attribute ends the reading, and with it the whole compile.
Result<FrameRecord> readFrameRow(const ProjectSide& side, const FrameNames& names, std::size_t index,
                                 XmlElement element)
{
    RowReader row(side.frameFileName, index, element);
    FrameRecord record;

    auto cobId = row.number(names.cobId);
    if (!cobId)
        return std::unexpected(cobId.error());
    // The cast keeps the bit pattern, so "0xFFFFFFFF", read as -1, is stored as 4294967295.
    record.CobId = static_cast<std::uint32_t>(*cobId);
    // Only the exact text marks an extended frame; the addition wraps like the device's 32-bit field.
    if (element.attribute(names.type) == FrameType29Bits)
        record.CobId += ExtendedFrameBit;

    auto dimension = row.number(names.dimension);
    if (!dimension)
        return std::unexpected(dimension.error());
    // The record holds one byte, so 264 is stored as 8. The byte map is later read with this
    // stored value, not with the number in the document.
    record.Dimension = low8(*dimension);

    // Received frames end here: their timer and send type are never looked at, so those attributes
    // may be missing or hold any text.
    if (!side.isSent()) {
        auto timeOut = row.number(names.timeOut);
        if (!timeOut)
            return std::unexpected(timeOut.error());
        record.TimeOut = static_cast<std::uint32_t>(*timeOut);
        record.Direction = DirectionReceived;
        return record;
    }

    // The period is read, and must be a number, whatever the send type says.
    auto timerSend = row.number(names.timerSend);
    if (!timerSend)
        return std::unexpected(timerSend.error());
    record.TimerSend = static_cast<std::uint32_t>(*timerSend);
    auto sendType = row.text(names.sendType);
    if (!sendType)
        return std::unexpected(sendType.error());
    // Being static, the upper-case form is built on the first call only and reused for later rows.
    static const std::string DataChange = toUpperAscii(SendOnDataChange);
    // The comparison ignores the case of a to z. A match replaces the period just read with 0; any
    // other send type keeps it.
    if (toUpperAscii(*sendType) == DataChange)
        record.TimerSend = 0;
    record.Direction = DirectionSent;
    return record;
}

} // namespace

// Both buffers get the size of a full table once, so compileFrames can fill them by index and
// never has to grow them.
ImageCompiler::ImageCompiler(const Workspace& workspace)
    : m_workspace(workspace), m_frameRecords(FrameTableCapacity), m_bank2Image(FrameTableCapacity * FrameRecordSize)
{
}

Status ImageCompiler::compile()
{
    // Cleared before the interrupted save is finished, so a failure there also leaves writeImages
    // refusing to write.
    m_hasImages = false;
    if (auto finished = completeInterruptedSaves(m_workspace.groupSaveFirstPaths()); !finished)
        return finished;
    return compileDocuments();
}

Status ImageCompiler::compileDocuments()
{
    m_hasImages = false;
    // With no project the paths would fall back onto the file system's root.
    if (m_workspace.projectDir.empty())
        return fail(std::string(ProjectNotValidMessage));
    auto count = compileFrames();
    if (!count)
        return std::unexpected(count.error());
    auto status = compileParameterBlock(*count);
    if (!status)
        return status;
    // Reached only when both steps succeeded. Each step clears the flag itself, so calling one of
    // them alone never makes the images writable.
    m_hasImages = true;
    return {};
}

// Works in three passes: open both frame documents and count their rows, read rows and maps into
// records, then write the records out as bytes. An error in the first two passes leaves the image
// length at 0.
Result<std::int32_t> ImageCompiler::compileFrames()
{
    m_hasImages = false;
    // Resets the whole table, so entries beyond the new count hold no frames from a longer earlier
    // compile.
    for (FrameRecord& entry : m_frameRecords)
        entry = FrameRecord{};
    m_bank2Length = 0;
    m_received = 0;
    m_sent = 0;

    const std::string& projectDir = m_workspace.projectDir;
    std::array<RowDocument, ProjectSides.size()> documents;
    std::size_t total = 0;
    for (std::size_t s = 0; s < ProjectSides.size(); ++s) {
        const ProjectSide& side = *ProjectSides[s];
        auto document = openRowDocument(joinPath(projectDir, side.frameFileName), side.frameList);
        if (!document)
            return std::unexpected(document.error());
        documents[s] = std::move(*document);
        // The rows of both sides are added up before any record is stored, so the check below is
        // enough to keep k inside the table in the second pass.
        total += documents[s].rows.size();
    }

    // Hand-edited documents may hold more frames than the device's table; refuse
    // them whole rather than send the device a truncated table.
    if (total > FrameTableCapacity)
        return fail(std::string(ReceivedSide.frameFileName) + " and " + std::string(SentSide.frameFileName) + " hold " +
                    std::to_string(total) + " frame rows together; the device takes at most " +
                    std::to_string(FrameTableCapacity));

    std::size_t k = 0;
    for (std::size_t s = 0; s < ProjectSides.size(); ++s) {
        const ProjectSide& side = *ProjectSides[s];
        const RowDocument& frames = documents[s];
        // A side without a frame document counts as having no frames: its count stays 0 and its
        // map is not opened.
        if (!frames.present)
            continue;
        // Where this side's records begin. With 3 received and 2 sent frames, the received ones
        // take entries 0 to 2, first is 3 for the sent ones, and k ends at 5.
        const std::size_t first = k;
        const FrameNames names(*frames.document);
        for (std::size_t q = 0; q < frames.rows.size(); ++q) {
            auto record = readFrameRow(side, names, q, frames.rows[q]);
            if (!record)
                return std::unexpected(record.error());
            m_frameRecords[k++] = *record;
        }

        // The byte map belongs to the frames by position; the shared reader applies its rules.
        std::vector<ByteMapEntry> entries(k - first);
        for (std::size_t q = 0; q < entries.size(); ++q)
            entries[q].dimension = m_frameRecords[first + q].Dimension;
        const std::string infoPath = joinPath(projectDir, side.mapFileName);
        // Without frames nothing is taken from the map, but it must still be a readable document.
        if (entries.empty()) {
            if (auto rows = countByteMapRows(infoPath); !rows)
                return std::unexpected(rows.error());
        }
        auto mapped = readByteMap(infoPath, entries);
        if (!mapped)
            return std::unexpected(mapped.error());
        // Entry q of the map goes to record first + q; leaving out first would put the sent
        // positions onto received frames.
        for (std::size_t q = 0; q < entries.size(); ++q)
            m_frameRecords[first + q].BytePos = entries[q].positions;

        (side.isSent() ? m_sent : m_received) = static_cast<std::int32_t>(k - first);
    }

    for (std::size_t i = 0; i < k; ++i) {
        m_frameRecords[i].writeTo(
            std::span<std::uint8_t, FrameRecordSize>(m_bank2Image.data() + m_bank2Length, FrameRecordSize));
        // The length is also the offset of the next record. Bytes beyond it may remain from an
        // earlier compile, so readers of the image must stop at this length.
        m_bank2Length += FrameRecordSize;
    }
    return static_cast<std::int32_t>(k);
}

void ImageCompiler::resetParameterBlock()
{
    const BuiltInSettings& settings = BuiltInDeviceSettings;
    // Starts from an empty block, which also clears the frame count and checksum; a caller must
    // therefore set the count after this reset.
    m_parameterBlock = ParameterBlock{};
    m_parameterBlock.CanBitRate = settings.canBitRate;
    m_parameterBlock.FixedBaud1 = 9600;
    m_parameterBlock.IpAddress = settings.address;
    m_parameterBlock.SubnetMask = settings.subnetMask;
    m_parameterBlock.Gateway = settings.gateway;
    m_parameterBlock.FixedWord = 10000;
    m_parameterBlock.Port1 = 44818;
    m_parameterBlock.Port2 = 44818;
    m_parameterBlock.FixedBaud2 = 9600;
    m_parameterBlock.FixedByte = 128;
    m_parameterBlock.NumByteIn = static_cast<std::uint32_t>(settings.imageSize);
    m_parameterBlock.NumByteOut = static_cast<std::uint32_t>(settings.imageSize);
}

// Starts from the built-in values and overwrites them from pargen.xml. A missing document is no
// error and leaves the built-in values in place, but one that cannot be loaded stops the compile.
Status ImageCompiler::compileParameterBlock(std::int32_t frameCount)
{
    m_hasImages = false;
    resetParameterBlock();
    ParameterBlock& block = m_parameterBlock;
    block.FrameCount = static_cast<std::uint32_t>(frameCount);

    const std::string path = joinPath(m_workspace.projectDir, CommunicationFileName);
    auto present = documentExists(path);
    if (!present)
        return std::unexpected(present.error());
    if (*present) {
        auto document = loadDocument(path);
        if (!document)
            return std::unexpected(document.error());
        const XmlElement root = documentRoot(**document);

        // Each setting on its own: a missing, unusable or non-numeric value takes the setting's default.
        auto octets = [&root](const std::array<const CommunicationSettingRow*, 4>& settings) {
            IpBytes bytes{};
            for (std::size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = low8(compiledNumber(root, *settings[i]));
            return bytes;
        };
        block.IpAddress =
            octets({&settingRowOf(&CommunicationSettings::address1), &settingRowOf(&CommunicationSettings::address2),
                    &settingRowOf(&CommunicationSettings::address3), &settingRowOf(&CommunicationSettings::address4)});
        block.SubnetMask =
            octets({&settingRowOf(&CommunicationSettings::mask1), &settingRowOf(&CommunicationSettings::mask2),
                    &settingRowOf(&CommunicationSettings::mask3), &settingRowOf(&CommunicationSettings::mask4)});
        block.Gateway =
            octets({&settingRowOf(&CommunicationSettings::gateway1), &settingRowOf(&CommunicationSettings::gateway2),
                    &settingRowOf(&CommunicationSettings::gateway3), &settingRowOf(&CommunicationSettings::gateway4)});
        // The gateway is off only when its switch is missing or "0"; any other text keeps it.
        if (!compiledGatewayEnabled(root))
            block.Gateway = GatewayOff;

        block.NumByteIn =
            static_cast<std::uint32_t>(compiledNumber(root, settingRowOf(&CommunicationSettings::inputSize)));
        block.NumByteOut =
            static_cast<std::uint32_t>(compiledNumber(root, settingRowOf(&CommunicationSettings::outputSize)));

        // The device is given the poll byte's number plus one, 0 when the polls are off.
        const auto pollByte = compiledCanPollByte(root);
        // The shift keeps poll byte 0 apart from no polls: byte 0 is stored as 1 and byte 7 as 8.
        block.CanPolls = pollByte ? static_cast<std::uint32_t>(*pollByte) + 1u : 0;

        block.CanBitRate = compiledCanBitRate(root);
    }

    // Comes last because the checksum covers the block as it stands; a field changed afterwards
    // would not match it.
    auto sealed = sealParameterBlock(0, m_bank1Image);
    if (!sealed)
        return std::unexpected(sealed.error());
    return {};
}

Result<std::int32_t> ImageCompiler::sealParameterBlock(std::int32_t position, std::span<std::uint8_t> buffer)
{
    // The order matters: a negative position is refused before the cast could make it huge, and
    // the subtraction runs only once the position is known to be within the buffer, so it cannot
    // wrap. In a 2048-byte buffer position 0 fits, while position 1 leaves 2047 bytes and is
    // refused.
    if (position < 0 || static_cast<std::size_t>(position) > buffer.size() ||
        buffer.size() - static_cast<std::size_t>(position) < ParamBlockSize)
        return fail("No room for the parameter block at position " + std::to_string(position) + " of a " +
                    std::to_string(buffer.size()) + "-byte buffer");

    // The block is turned into bytes twice: first to compute the checksum, then again so that the
    // copied bytes contain it.
    auto bytes = m_parameterBlock.toBytes();
    m_parameterBlock.Checksum = paramBlockChecksum(bytes);
    bytes = m_parameterBlock.toBytes();
    std::copy(bytes.begin(), bytes.end(), buffer.begin() + position);
    return position + static_cast<std::int32_t>(ParamBlockSize);
}

namespace {

// The images' folder, or the project folder while it has no bin folder yet.
// Without either nothing can be written, and the write says why.
Result<std::optional<FolderLock>> lockImages(const std::string& projectDir)
{
    const std::string binDir = joinPath(projectDir, BinFolderName);
    std::error_code error;
    const std::string folder = fs::is_directory(binDir, error) ? binDir : projectDir;
    // An empty optional is a success without a lock, distinct from a failure to get one, so the
    // caller carries on.
    if (!fs::is_directory(folder, error))
        return std::nullopt;
    auto lock = FolderLock::acquire(folder);
    if (!lock)
        return std::unexpected(lock.error());
    return std::optional<FolderLock>(std::move(*lock));
}

} // namespace

Status ImageCompiler::compileAndWrite()
{
    return underImagesLock(true);
}

Status ImageCompiler::writeImages()
{
    return underImagesLock(false);
}

Status ImageCompiler::underImagesLock(bool compileFirst)
{
    // Checked here as well because writeImages does not pass through compileDocuments.
    if (m_workspace.projectDir.empty())
        return fail(std::string(ProjectNotValidMessage));
    // Before the images' lock, which is the documents' folder lock while there is no bin folder.
    if (compileFirst) {
        if (auto finished = completeInterruptedSaves(m_workspace.groupSaveFirstPaths()); !finished)
            return finished;
    }
    // Held until this function returns, so the documents are read and the images written under the
    // same lock.
    auto lock = lockImages(m_workspace.projectDir);
    if (!lock)
        return std::unexpected(lock.error());
    if (compileFirst) {
        // Calls compileDocuments and not compile, which would try to finish interrupted saves
        // again while the lock is held.
        if (auto compiled = compileDocuments(); !compiled)
            return compiled;
    }
    return writeImagesLocked();
}

Status ImageCompiler::writeImagesLocked()
{
    const std::string binDir = joinPath(m_workspace.projectDir, BinFolderName);
    const std::string bank1 = joinPath(binDir, Bank1FileName);
    const std::string bank2 = joinPath(binDir, Bank2FileName);
    if (!m_hasImages)
        return fail("Cannot save " + bank1 + ": the project has not been compiled without errors");

    std::error_code error;
    // Remembers whether this call made the folder, so a failed write removes only its own folder
    // and never one that was there before.
    bool createdBin = false;
    if (!fs::exists(binDir, error)) {
        if (!fs::create_directory(binDir, error))
            return fail("Cannot save " + bank1 + ": cannot create the folder " + binDir + ": " + error.message());
        createdBin = true;
    } else if (!fs::is_directory(binDir, error)) {
        return fail("Cannot save " + bank1 + ": " + binDir + " is not a folder");
    }
    auto removeCreatedBin = [&] {
        if (createdBin)
            fs::remove(binDir, error); // only removes it while empty
    };

    // A folder standing where an image goes would make the second rename fail after
    // the first succeeded; refuse before anything is replaced.
    for (const std::string& target : {bank1, bank2}) {
        if (fs::exists(target, error) && !fs::is_regular_file(target, error)) {
            removeCreatedBin();
            return fail("Cannot save " + target + ": something other than a file is in the way");
        }
    }

    const std::string_view image1(reinterpret_cast<const char*>(m_bank1Image.data()), m_bank1Image.size());
    // Only the used part of the buffer is saved, so a project without frames gets an empty
    // bank2.bin.
    const std::string_view image2(reinterpret_cast<const char*>(m_bank2Image.data()), m_bank2Length);
    // Both files go into a single call so that they are replaced as a pair; two separate saves
    // could leave images from different compiles.
    auto saved = saveFilesAtomically({{bank1, image1}, {bank2, image2}});
    if (!saved)
        removeCreatedBin();
    return saved;
}

} // namespace velmira
