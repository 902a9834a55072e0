/*
 * Checks that a project's two compiled images can be used and loads them into memory.
 * imagesUpToDate judges them by modification time, while readSimulationImages validates their
 * bytes and does not ask about age, so a caller that needs both runs imagesUpToDate first. The
 * parameter block is read and verified before the frame table, because its FrameCount decides how
 * many records are taken from bank2.bin.
 */
#include "core/simulation/SimulationImages.h"

#include "core/base/AtomicFile.h"
#include "core/base/InputFile.h"
#include "core/base/ProjectFiles.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace velmira {

namespace {

std::string binPath(std::string_view name)
{
    return std::string(BinFolderName) + "/" + std::string(name);
}

// The modification time in nanoseconds; nothing when the file is absent.
Result<std::optional<std::int64_t>> modifiedNs(const std::string& path)
{
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) != 0) {
        // Only a file that does not exist counts as absent; other failures, such as a folder that
        // may not be searched, are errors.
        if (errno == ENOENT)
            return std::optional<std::int64_t>{};
        return fail(cannotRead(path, std::strerror(errno)));
    }
    return std::optional<std::int64_t>{static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 +
                                       info.st_mtim.tv_nsec};
}

} // namespace

Status imagesUpToDate(const std::string& projectDir)
{
    const std::string bin = joinPath(projectDir, BinFolderName);
    // Asked before the times are compared, so a pending save is reported as such and not as a
    // missing or old image.
    auto interrupted = interruptedSavePending(joinPath(bin, Bank1FileName));
    if (!interrupted)
        return std::unexpected(interrupted.error());
    if (*interrupted)
        return fail(std::string(InterruptedImagesMessage));

    // Documents are compared with the older image: with bank1 at 100, bank2 at 90 and a document
    // at 95, the pair is refused although bank1 is newer.
    std::int64_t oldestImage = 0;
    bool first = true;
    for (std::string_view image : {Bank1FileName, Bank2FileName}) {
        auto time = modifiedNs(joinPath(bin, image));
        if (!time)
            return std::unexpected(time.error());
        if (!*time)
            return fail(binPath(image) + " is missing");
        if (first || **time < oldestImage)
            oldestImage = **time;
        first = false;
    }
    for (std::string_view document :
         {CommunicationFileName, ReceiveFrameFileName, ReceiveInfoFileName, SendFrameFileName, SendInfoFileName}) {
        auto time = modifiedNs(joinPath(projectDir, document));
        if (!time)
            return std::unexpected(time.error());
        // An absent document is passed over, and one with exactly the image's time still counts as
        // compiled.
        if (*time && **time > oldestImage) {
            // Name the image that is older.
            auto bank1 = modifiedNs(joinPath(bin, Bank1FileName));
            const bool bank1Older = bank1 && *bank1 && **bank1 == oldestImage;
            return fail(binPath(bank1Older ? Bank1FileName : Bank2FileName) + " is older than " +
                        std::string(document));
        }
    }
    return {};
}

Result<SimulationImages> readSimulationImages(const std::string& projectDir)
{
    const std::string bin = joinPath(projectDir, BinFolderName);
    const std::string bank1Path = joinPath(bin, Bank1FileName);
    const std::string bank2Path = joinPath(bin, Bank2FileName);

    auto bank1 = readInputFile(bank1Path, ParamBlockSize);
    if (!bank1)
        return std::unexpected(bank1.error());
    if (bank1->size() != ParamBlockSize)
        return fail(binPath(Bank1FileName) + ": " + std::to_string(bank1->size()) + " bytes instead of " +
                    std::to_string(ParamBlockSize));
    std::array<std::uint8_t, ParamBlockSize> block{};
    std::memcpy(block.data(), bank1->data(), ParamBlockSize);
    SimulationImages images;
    images.parameters = ParameterBlock::fromBytes(block);
    // The checksum must hold before FrameCount is relied on below.
    if (paramBlockChecksum(block) != images.parameters.Checksum)
        return fail(binPath(Bank1FileName) + ": wrong checksum");

    auto bank2 = readInputFile(bank2Path, FrameTableCapacity * FrameRecordSize);
    if (!bank2)
        return std::unexpected(bank2.error());
    const std::size_t count = bank2->size() / FrameRecordSize;
    // Whole records beyond FrameCount are allowed and ignored: with a count of 3, five records
    // pass and three are read, but two and a half records are refused.
    if (bank2->size() % FrameRecordSize != 0 || count < images.parameters.FrameCount)
        return fail(binPath(Bank2FileName) + ": " + std::to_string(bank2->size()) + " bytes do not hold the " +
                    std::to_string(images.parameters.FrameCount) + " records bank1.bin counts");
    // Each list keeps the order of the table. A direction other than DirectionSent files the
    // record as received.
    for (std::size_t i = 0; i < images.parameters.FrameCount; ++i) {
        std::array<std::uint8_t, FrameRecordSize> bytes{};
        std::memcpy(bytes.data(), bank2->data() + i * FrameRecordSize, FrameRecordSize);
        const FrameRecord record = FrameRecord::fromBytes(bytes);
        if (record.Dimension > 8)
            return fail(binPath(Bank2FileName) + ": record " + std::to_string(i) + " has " +
                        std::to_string(record.Dimension) + " data bytes, more than 8");
        (record.Direction == DirectionSent ? images.sent : images.received).push_back(record);
    }
    return images;
}

} // namespace velmira
