/*
 * Turns a folder into a DiffSource, either by compiling a project in memory or by decoding the two
 * image files. readDiffSource picks the way and looks for a project first. Both readers fill the
 * same block and frames, received frames before sent, so the comparison can treat them alike;
 * texts and settings come from projects only, raw bank bytes from images only.
 * compileToTemporaryImages joins the two ways: it compiles a copy of the documents to disk, then
 * reads the result back through readImageSource. Failures come back as a Result whose message
 * normally starts with the folder.
 */
#include "core/diff/DiffSource.h"

#include "core/base/AtomicFile.h"
#include "core/base/InputFile.h"
#include "core/base/ProjectFiles.h"
#include "core/base/Workspace.h"
#include "core/compiler/ImageCompiler.h"
#include "core/documents/XmlDocument.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace velmira {

namespace fs = std::filesystem;

namespace {

// The files compileToTemporaryImages copies. A document missing from this list would be missing
// from the copy, and the compiler would then work from a different project than the one in the
// folder.
constexpr std::array<std::string_view, 5> DocumentNames{CommunicationFileName, ReceiveFrameFileName,
                                                        ReceiveInfoFileName, SendFrameFileName, SendInfoFileName};

Error inFolder(const std::string& folder, Error error)
{
    return Error{.text = folder + ": " + error.message()};
}

// Gives one entry for each row of CommunicationSettingRows, in that order. The list gets its full
// size before any return, because diffSources indexes it by row without checking; a project
// without the document therefore succeeds with every entry empty.
Status readSettingTexts(const std::string& folder, DiffSource& source)
{
    source.settings.assign(CommunicationSettingRows.size(), std::nullopt);
    const std::string path = joinPath(folder, CommunicationFileName);
    auto present = documentExists(path);
    if (!present)
        return std::unexpected(present.error());
    if (!*present)
        return {};
    auto document = loadDocument(path);
    if (!document)
        return std::unexpected(document.error());
    const XmlElement root = documentRoot(**document);
    for (std::size_t i = 0; i < CommunicationSettingRows.size(); ++i)
        source.settings[i] = valueText(root, CommunicationSettingRows[i].element);
    return {};
}

// Compiles first, then reads the documents again for their texts. A project the compiler refuses
// thus fails before any text is gathered.
Result<DiffSource> readProject(const std::string& folder)
{
    DiffSource source;
    source.folder = folder;
    source.kind = DiffSourceKind::Project;

    Workspace workspace;
    workspace.projectDir = folder;
    workspace.setDocumentPaths();
    ImageCompiler compiler(workspace);
    // The frames must be compiled before the parameter block, which takes their count as input.
    auto count = compiler.compileFrames();
    if (!count)
        return fail(inFolder(folder, count.error()));
    if (auto block = compiler.compileParameterBlock(*count); !block)
        return fail(inFolder(folder, block.error()));
    source.block = compiler.parameterBlock();
    if (auto settings = readSettingTexts(folder, source); !settings)
        return fail(inFolder(folder, settings.error()));

    // The compiler took the same rows in the same order: received first, each document's rows as they stand.
    const auto records = compiler.frameRecords();
    // Runs on across both sides while row starts again at 0 for each. With three received rows,
    // the first sent row is row 0 and takes records[3].
    std::size_t next = 0;
    for (const ProjectSide* side : ProjectSides) {
        auto document = openRowDocument(joinPath(folder, side->frameFileName), side->frameList);
        if (!document)
            return fail(inFolder(folder, document.error()));
        for (std::size_t row = 0; row < document->rows.size() && next < records.size(); ++row, ++next) {
            DiffFrame frame{side, row, records[next], {}};
            // Pushes one entry per column, empty ones included, so that texts[c] belongs to
            // side->columns[c]. Skipping a missing attribute would shift all later texts to the
            // wrong column.
            for (const FrameColumn& column : side->columns)
                frame.texts.push_back(attributeText(document->rows[row], column.attribute));
            source.frames.push_back(std::move(frame));
        }
    }
    return source;
}

Result<std::vector<std::uint8_t>> readImage(const fs::path& path, std::size_t maxBytes)
{
    auto text = readInputFile(path, maxBytes);
    if (!text)
        return std::unexpected(text.error());
    return std::vector<std::uint8_t>(text->begin(), text->end());
}

// Looks at the entry itself and does not follow a symbolic link. A dangling link therefore counts
// as present and goes on to the reading step instead of passing for an absent file.
bool isFile(const fs::path& path)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

} // namespace

std::string_view sourceKindName(DiffSourceKind kind)
{
    return kind == DiffSourceKind::Project ? "project" : "images";
}

// Checks presence, then an unfinished save, then sizes, and decodes only after that. The decoding
// takes fixed-size spans and relies on those size checks.
Result<DiffSource> readImageSource(const std::string& folder)
{
    fs::path images(folder);
    const auto holdsEither = [](const fs::path& at) {
        return isFile(at / Bank1FileName) || isFile(at / Bank2FileName);
    };
    // The folder itself wins: bin is tried only when neither image lies directly in it. One image
    // is enough to settle the place, so a lone bank1.bin is reported as an incomplete pair and not
    // as an unknown folder.
    if (!holdsEither(images) && holdsEither(images / BinFolderName))
        images /= BinFolderName;
    const fs::path bank1 = images / Bank1FileName;
    const fs::path bank2 = images / Bank2FileName;
    if (!isFile(bank1) && !isFile(bank2))
        return fail(folder + " is neither a project (it holds none of " + std::string(CommunicationFileName) + ", " +
                    std::string(ReceiveFrameFileName) + ", " + std::string(ReceiveInfoFileName) + ", " +
                    std::string(SendFrameFileName) + ", " + std::string(SendInfoFileName) +
                    ") nor an image folder (it holds no bank1.bin or bank2.bin, nor does a bin folder in it)");
    for (const fs::path& image : {bank1, bank2}) {
        if (!isFile(image))
            return fail(folder + ": " + image.parent_path().string() + " holds " +
                        (image == bank1 ? std::string(Bank2FileName) : std::string(Bank1FileName)) + " but no " +
                        image.filename().string());
    }
    // Asked before either image is read, since an interrupted save could leave two files that do
    // not belong together.
    auto interrupted = interruptedSavePending(bank1);
    if (!interrupted)
        return fail(inFolder(folder, interrupted.error()));
    if (*interrupted)
        return fail(folder + ": " + std::string(InterruptedImagesMessage));

    DiffSource source;
    source.folder = folder;
    source.kind = DiffSourceKind::Images;
    auto block = readImage(bank1, ParamBlockSize);
    if (!block)
        return fail(inFolder(folder, block.error()));
    // The exact size matters twice: the span passed to fromBytes has this fixed extent, and
    // diffImageBytes later reads bank1 at every field's offset.
    if (block->size() != ParamBlockSize)
        return fail(folder + ": " + std::string(Bank1FileName) + ": wrong size for a parameter block: " +
                    std::to_string(block->size()) + " bytes instead of " + std::to_string(ParamBlockSize));
    auto records = readImage(bank2, FrameTableCapacity * FrameRecordSize);
    if (!records)
        return fail(inFolder(folder, records.error()));
    // A remainder would make the last span below reach past the end of the data. Zero bytes pass
    // this check and give no frames.
    if (records->size() % FrameRecordSize != 0)
        return fail(folder + ": " + std::string(Bank2FileName) +
                    ": wrong size for a frame tables image: " + std::to_string(records->size()) +
                    " bytes is not a whole number of " + std::to_string(FrameRecordSize) + "-byte records");
    source.bank1 = std::move(*block);
    source.bank2 = std::move(*records);
    source.block = ParameterBlock::fromBytes(std::span<const std::uint8_t, ParamBlockSize>(source.bank1));

    // One row counter for each side, index 0 received and 1 sent. Records in the order received,
    // sent, received get the rows 0, 0 and 1, and end up as received 0, received 1, sent 0.
    std::array<std::size_t, 2> rows{};
    for (std::size_t at = 0; at < source.bank2.size(); at += FrameRecordSize) {
        const FrameRecord record = FrameRecord::fromBytes(
            std::span<const std::uint8_t, FrameRecordSize>(source.bank2.data() + at, FrameRecordSize));
        // Any direction but "sent" is taken as a received frame, which is all the device tells apart.
        const std::size_t side = record.Direction == DirectionSent ? 1 : 0;
        source.frames.push_back({ProjectSides[side], rows[side]++, record, {}});
    }
    // Received first, as a project's frames are; the rows keep each record's place among its side's.
    std::stable_partition(source.frames.begin(), source.frames.end(),
                          [](const DiffFrame& frame) { return !frame.side->isSent(); });
    return source;
}

// A project folder that also has a bin folder with images is read as the project; its images are
// not looked at here.
Result<DiffSource> readDiffSource(const std::string& folder)
{
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return fail(folder + " is not a folder");
    if (holdsProject(folder))
        return readProject(folder);
    return readImageSource(folder);
}

// The bytes are taken from files the compiler has really written, so the comparison covers the
// images as they stand on disk. They are held in the returned source and outlast the folder.
Result<DiffSource> compileToTemporaryImages(const std::string& folder)
{
    std::error_code error;
    const fs::path base = fs::temp_directory_path(error);
    if (error)
        return fail("cannot find the temporary folder: " + error.message());
    // mkdtemp replaces the X signs in place, so the string must be writable, and it holds the real
    // folder name only after the call. Removal is set up after that for the same reason.
    std::string pattern = (base / "velmira-diff-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return fail("cannot create a folder in " + base.string());
    // Removed whatever happens below; nothing in it outlives the comparison.
    struct Removal
    {
        fs::path path;
        ~Removal()
        {
            // The error code overload keeps a failed removal from throwing out of a destructor.
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } removal{pattern};

    const fs::path copy = removal.path / "project";
    if (!fs::create_directory(copy, error))
        return fail("cannot create " + copy.string() + ": " + error.message());
    for (std::string_view name : DocumentNames) {
        const fs::path from = fs::path(folder) / name;
        // An absent document is left out of the copy too, so the compiler meets the same gap as in
        // the project.
        if (!isFile(from))
            continue;
        auto bytes = readInputFile(from, MaxDocumentBytes);
        if (!bytes)
            return fail(inFolder(folder, bytes.error()));
        if (auto saved = saveFileAtomically(copy / name, *bytes); !saved)
            return fail(saved.error());
    }

    Workspace workspace;
    workspace.projectDir = copy.string();
    workspace.setDocumentPaths();
    ImageCompiler compiler(workspace);
    if (auto written = compiler.compileAndWrite(); !written)
        return fail(folder + ": " + written.error().messageUnder(copy.string()));
    auto images = readImageSource((copy / BinFolderName).string());
    if (!images)
        return images;
    // Puts back the project's folder in place of the temporary path, which is gone once this
    // function returns.
    images->folder = folder;
    return images;
}

} // namespace velmira
