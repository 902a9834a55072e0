/*
 * Builds the commissioning report of a project folder and writes it as HTML or PDF.
 * buildProjectReport() loads the documents and collects sections made of headings, paragraphs,
 * tables and pictures; the helpers each turn one kind of loaded data into such blocks, and the
 * rendering sees only the finished ProjectReport. Settings, image maps, the connection sheet,
 * frame tables or byte maps that fail to load end the report with their error. Signals that cannot
 * be loaded are left out, and device images that are missing or out of date become warnings in the
 * text. Pictures refer to the image maps by index, so the order of the maps must not change once
 * they are collected.
 */
#include "core/report/ProjectReport.h"

#include "core/base/AtomicFile.h"
#include "core/base/InputFile.h"
#include "core/base/OutputFile.h"
#include "core/base/ProjectFiles.h"
#include "core/base/Sha256.h"
#include "core/base/Text.h"
#include "core/documents/ByteMap.h"
#include "core/documents/CommunicationSettings.h"
#include "core/documents/FrameTable.h"
#include "core/exchange/NetworkCheck.h"
#include "core/exchange/SignalTable.h"
#include "core/exchange/TagExport.h"
#include "core/exchange/TextEncoding.h"
#include "core/imagemap/ImageMapExport.h"
#include "core/imagemap/ImageSizes.h"
#include "core/report/ReportHtml.h"
#include "core/report/ReportPdf.h"

#include <array>
#include <filesystem>
#include <utility>

namespace velmira {

namespace {

namespace fs = std::filesystem;

// The images are at most a few dozen KiB; anything larger is not an image of this program.
constexpr std::size_t MaxImageBytes = 4 * 1024 * 1024;

// Takes the last part of the path, so the result depends on how the folder was given; a relative
// path is not resolved first.
std::string projectNameOf(const std::string& projectDir)
{
    const fs::path path = fs::path(projectDir).lexically_normal();
    std::string name = path.filename().string();
    // A path that ends in a separator has an empty file name: "/work/plant/" gives its name only
    // through the parent path, "/work/plant".
    if (name.empty())
        name = path.parent_path().filename().string();
    // A folder name may hold any bytes; the report stays well-formed UTF-8.
    return exportableText(name);
}

// The parts are joined as the settings hold them, as text, without a check of their range.
std::string dotted(const std::string& a, const std::string& b, const std::string& c, const std::string& d)
{
    return a + "." + b + "." + c + "." + d;
}

std::string element(const CommunicationSettingRow& row)
{
    return std::string(row.element);
}

// Names only the two ends, for a value whose parts are stored in several elements.
std::string elements(const CommunicationSettingRow& first, const CommunicationSettingRow& last)
{
    return element(first) + " to " + element(last);
}

// The last column tells where each value is stored. It is looked up through the member the value
// is read from, so the two must name the same member in each row.
ReportTable settingsTable(const CommunicationSettings& s)
{
    using S = CommunicationSettings;
    // The last list holds one flag per header, true for a column set in fixed width.
    ReportTable table{{"Setting", "Value", "Stored as"}, {}, {false, false, false}};
    table.rows.push_back({"IP address", dotted(s.address1, s.address2, s.address3, s.address4),
                          elements(settingRowOf(&S::address1), settingRowOf(&S::address4))});
    table.rows.push_back({"Subnet mask", dotted(s.mask1, s.mask2, s.mask3, s.mask4),
                          elements(settingRowOf(&S::mask1), settingRowOf(&S::mask4))});
    const std::string gateway = dotted(s.gateway1, s.gateway2, s.gateway3, s.gateway4);
    // The address is shown even when the gateway is off, because the project still stores it
    // although the device does not get it.
    table.rows.push_back({"Gateway",
                          s.gatewayEnabled ? gateway + ", on" : gateway + ", off (the device gets 255.255.255.255)",
                          elements(settingRowOf(&S::gateway1), settingRowOf(&S::gateway4)) + ", " +
                              std::string(settingRowOf(&S::gatewayEnabled).element)});
    table.rows.push_back({"Port", s.port, element(settingRowOf(&S::port))});
    table.rows.push_back({"Input image size", s.inputSize + " bytes", element(settingRowOf(&S::inputSize))});
    table.rows.push_back({"Output image size", s.outputSize + " bytes", element(settingRowOf(&S::outputSize))});
    table.rows.push_back(
        {"CAN poll byte", s.pollEnabled ? "on, output byte " + s.pollByte : "off",
         std::string(settingRowOf(&S::pollEnabled).element) + ", " + element(settingRowOf(&S::pollByte))});
    std::string bitRate;
    // The index is tested for a negative value before the cast, which would turn -1 into a huge
    // number. An index outside the table counts as no choice, and the report then names the rate
    // the device falls back to.
    if (s.bitRateIndex >= 0 && static_cast<std::size_t>(s.bitRateIndex) < CanBitRates.size())
        bitRate = bitRateText(canBitRateOf(s.bitRateIndex)) + " (" +
                  std::string(CanBitRates[static_cast<std::size_t>(s.bitRateIndex)].entry) + ")";
    else
        bitRate = "none chosen: the device runs at " + bitRateText(FallbackCanBitRate);
    table.rows.push_back({"CAN bit rate", bitRate, std::string(settingRowOf(&S::bitRateIndex).element)});
    return table;
}

// Tells two cases apart: an empty cell for a data byte the entry does not use, "-" for one in use
// without an image byte. n counts from 1, as in B1 to B8, so B1 is positions[0].
std::string imageByteText(const ByteMapEntry& entry, int n)
{
    if (!entry.inUse(n))
        return "";
    const std::uint16_t position = entry.positions[static_cast<std::size_t>(n - 1)];
    return position == NoImageByte ? "-" : std::to_string(position);
}

// Headers and width flags are appended in step, one flag per header. Each row must then give its
// cells in the same order: the row number, the side's columns, the eight data bytes.
ReportTable frameTable(const FrameTable& table, const std::vector<ByteMapEntry>& entries)
{
    const ProjectSide& side = table.side();
    ReportTable report;
    report.headers.push_back("Row");
    report.fixedWidth.push_back(false);
    for (const FrameColumn& column : side.columns) {
        report.headers.push_back(std::string(column.title));
        report.fixedWidth.push_back(column.attribute == CobIdAttribute);
    }
    for (std::string_view byte : ByteAttributes) {
        report.headers.push_back(std::string(byte));
        report.fixedWidth.push_back(false);
    }
    const std::size_t frames = table.frameRowCount();
    report.rows.reserve(frames);
    for (std::size_t row = 0; row < frames; ++row) {
        std::vector<std::string> cells;
        cells.reserve(report.headers.size());
        cells.push_back(std::to_string(row + 1));
        for (std::size_t column = 0; column < side.columns.size(); ++column)
            cells.push_back(table.cell(row, column));
        // The byte map may hold fewer entries than the table has frame rows; a default entry
        // stands in, so every row keeps its full number of cells.
        const ByteMapEntry entry = row < entries.size() ? entries[row] : ByteMapEntry{};
        for (int n = 1; n <= 8; ++n)
            cells.push_back(imageByteText(entry, n));
        report.rows.push_back(std::move(cells));
    }
    return report;
}

std::string signalName(const Signal& signal)
{
    // Tested first, so a multiplexor is marked as such even if it also has a page.
    if (signal.multiplexor)
        return signal.name + " (multiplexor)";
    if (signal.multiplexPage)
        return signal.name + " (page " + std::to_string(*signal.multiplexPage) + ")";
    return signal.name;
}

// The signals of one side's frames; nothing when none of them has a message with signals.
std::optional<ReportTable> signalTable(const ProjectSignals& project, const ProjectSide& side)
{
    ReportTable table{{"Row", "Cob-ID", "Signal", "Bits", "Type", "Factor", "Offset", "Unit", "Image bytes"},
                      {},
                      {false, true, false, false, false, false, false, false, false}};
    for (const FrameSignals& frame : project.frames) {
        // Sides are compared by address, so the caller must pass the same object the frames point
        // to; an equal copy would match nothing.
        if (frame.image != &side || !frame.message)
            continue;
        for (const Signal& signal : frame.message->signalList)
            table.rows.push_back({std::to_string(frame.row + 1), cobIdText(frame.id), signalName(signal),
                                  "start " + std::to_string(signal.startBit) + ", " + std::to_string(signal.length) +
                                      " bits, " + byteOrderName(signal.byteOrder),
                                  valueTypeName(signal.valueType), shortestDecimal(signal.factor),
                                  shortestDecimal(signal.offset), signal.unit, imageBytesText(signal, frame.entry)});
    }
    // Lets the caller write a sentence instead of a table with headers only.
    if (table.rows.empty())
        return std::nullopt;
    return table;
}

// An image byte can have several owners, and all of them are listed so that a shared byte can be
// traced to its frames. The poll byte's text comes last and stands alone when no frame uses the
// byte.
std::string ownersText(const ImageByte& byte)
{
    std::string text;
    for (const ImageByteOwner& owner : byte.owners)
        text += (text.empty() ? "" : "; ") + ownerText(owner);
    if (byte.poll)
        text += (text.empty() ? "" : "; ") + pollByteText();
    return text;
}

// "4-15, 20": runs of free bytes.
std::string freeBytesText(const ImageMap& map)
{
    std::string text;
    std::size_t i = 0;
    const std::size_t size = map.size();
    while (i < size) {
        // The poll byte is not free even if no frame uses it. imageTable() lists exactly the bytes
        // passed over here, so each byte of the image shows up once, in the table or in the runs.
        if (map.bytes[i].state != ImageByteState::Free || map.bytes[i].poll) {
            ++i;
            continue;
        }
        // Extends the run to its last free byte. With bytes 4 to 15 free, i = 4 and last stops at
        // 15, which gives "4-15", and the search goes on at 16; a run of one byte is written as a
        // single number.
        std::size_t last = i;
        while (last + 1 < size && map.bytes[last + 1].state == ImageByteState::Free && !map.bytes[last + 1].poll)
            ++last;
        text += (text.empty() ? "" : ", ") + std::to_string(i) + (last == i ? "" : "-" + std::to_string(last));
        i = last + 1;
    }
    return text;
}

// Every byte that a frame byte fills or reads, or that is the poll byte; the free ones as runs below it.
ReportTable imageTable(const ImageMap& map)
{
    ReportTable table{{"Byte", "State", "Frame bytes"}, {}, {false, false, false}};
    for (const ImageByte& byte : map.bytes) {
        if (byte.state == ImageByteState::Free && !byte.poll)
            continue;
        table.rows.push_back({std::to_string(byte.position), std::string(stateName(byte.state)), ownersText(byte)});
    }
    return table;
}

// Changes an ASCII letter only; an empty text stays empty.
std::string capitalised(std::string_view text)
{
    std::string result(text);
    if (!result.empty())
        result[0] = toUpperAscii(result[0]);
    return result;
}

// Returns an error when the frame table or the byte map cannot be loaded. `signals` may be null,
// which leaves the whole part about signals out.
Result<ReportSection> sideSection(const std::string& projectDir, const ProjectSide& side, const ProjectSignals* signals)
{
    ReportSection section;
    section.title = capitalised(side.isSent() ? "sent frames" : "received frames");
    auto loaded = loadFrameTable(joinPath(projectDir, side.frameFileName), side);
    if (!loaded)
        return std::unexpected(loaded.error());
    auto state = openByteMap(byteMapPaths(projectDir, side), side);
    if (!state)
        return std::unexpected(state.error());
    const std::size_t frames = loaded->table.frameRowCount();
    section.blocks.push_back(ReportParagraph{std::to_string(frames) + (frames == 1 ? " frame" : " frames") + " in " +
                                             std::string(side.frameFileName) + "; B1 to B8 give the " +
                                             std::string(side.imageName) + " image byte of each data byte, from " +
                                             std::string(side.mapFileName) + " (- for none)."});
    // With no frames the paragraph above already says "0 frames", so no empty table follows.
    if (frames != 0)
        section.blocks.push_back(frameTable(loaded->table, state->entries));
    // The heading appears only when the project has a signals file. If the file then holds nothing
    // for this side, a sentence says so, which keeps that case apart from having no file at all.
    if (signals && signals->signalFile) {
        section.blocks.push_back(ReportHeading{"Signals (" + std::string(SignalFileName) + ")"});
        if (auto table = signalTable(*signals, side))
            section.blocks.push_back(std::move(*table));
        else
            section.blocks.push_back(
                ReportParagraph{"No signals of these frames in " + std::string(SignalFileName) + "."});
    }
    return section;
}

// Cannot fail: whatever the check reports becomes a row of the table, errors included.
ReportSection findingsSection(const std::string& projectDir)
{
    ReportSection section{"Findings", {}};
    ReportTable table{{"File", "Finding"}, {}, {false, false}};
    for (const CheckLine& line : checkProjectAndNetwork(projectDir)) {
        // Only a plain "ok" is dropped. A line that is neither error nor warning but says
        // something else is kept, without a prefix.
        if (!line.failed && !line.warning && line.text == "ok")
            continue;
        table.rows.push_back({line.file, (line.failed ? "error: " : line.warning ? "warning: " : "") + line.text});
    }
    if (table.rows.empty())
        section.blocks.push_back(ReportParagraph{"No findings: every document passes the check."});
    else
        section.blocks.push_back(std::move(table));
    return section;
}

// An image gets a table row only when it is current, so the report never gives a checksum for an
// image it warns about. The warnings are added during the loop and therefore stand above the
// table.
void appendImageFiles(ReportSection& section, const std::string& projectDir)
{
    section.blocks.push_back(ReportHeading{"Device images (" + std::string(BinFolderName) + ")"});
    ReportTable table{{"File", "Size (bytes)", "SHA-256"}, {}, {false, false, true}};
    for (const ImageFileStatus& image : readImageFileStatus(projectDir)) {
        if (image.current)
            table.rows.push_back({image.name, std::to_string(image.size), image.sha256});
        else
            section.blocks.push_back(ReportParagraph{image.warning, true});
    }
    if (!table.rows.empty())
        section.blocks.push_back(std::move(table));
}

} // namespace

// Decides by the suffix alone, in upper or lower case; the file need not exist.
std::optional<ReportFormat> reportFormatOf(std::string_view path)
{
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind(PathSeparator);
    // A dot before the last separator belongs to a folder's name: "out.pdf/report" has no suffix
    // and gives no format.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return std::nullopt;
    const std::string suffix = toLowerAscii(path.substr(dot + 1));
    if (suffix == "html" || suffix == "htm")
        return ReportFormat::Html;
    if (suffix == "pdf")
        return ReportFormat::Pdf;
    return std::nullopt;
}

// Gives one status per image, in a fixed order, whether or not the file exists. Each has either
// `current` set, with size and checksum, or a warning that tells why not.
std::vector<ImageFileStatus> readImageFileStatus(const std::string& projectDir)
{
    const std::string bin = joinPath(projectDir, BinFolderName);
    const std::array<std::string_view, 2> images{Bank1FileName, Bank2FileName};
    std::vector<ImageFileStatus> result;

    // The newest of the documents the images are compiled from.
    std::optional<fs::file_time_type> newest;
    std::string newestName;
    for (std::string_view document :
         {CommunicationFileName, ReceiveFrameFileName, ReceiveInfoFileName, SendFrameFileName, SendInfoFileName}) {
        std::error_code error;
        const auto time = fs::last_write_time(joinPath(projectDir, document), error);
        // A document whose time cannot be read, for instance because it is missing, is passed
        // over. If that is true of all of them, `newest` stays empty and no image counts as older.
        if (!error && (!newest || time > *newest)) {
            newest = time;
            newestName = std::string(document);
        }
    }
    // Asked once, for the first image, and the answer holds for both, so an interrupted save marks
    // neither as current.
    auto interrupted = interruptedSavePending(joinPath(bin, Bank1FileName));

    for (std::string_view image : images) {
        ImageFileStatus status;
        status.name = std::string(BinFolderName) + "/" + std::string(image);
        const std::string path = joinPath(bin, image);
        std::error_code error;
        const bool present = fs::is_regular_file(path, error);
        const auto time = present ? fs::last_write_time(path, error) : fs::file_time_type{};
        // The tests run from the most basic to the last, and the first that applies gives the
        // warning. The file is read only after the others have passed. `error` also covers a file
        // whose time could not be read after it was found.
        if (!present || error) {
            status.warning = status.name + " is missing: compile the project to make the device's images";
        } else if (!interrupted || *interrupted) {
            // Two cases share this branch: a save is known to be interrupted, or the question
            // itself failed, and then its error is the message. Not knowing is treated like an
            // interrupted save.
            status.warning = status.name + ": " +
                             (interrupted ? std::string(InterruptedImagesMessage) : interrupted.error().message());
        } else if (newest && *newest > time) {
            // Reached only when a document is strictly newer; an image with the same time as the
            // newest document still counts as current.
            status.warning = status.name + " is older than " + newestName +
                             ": compile the project again before matching a device to this report";
        } else if (auto bytes = readInputFile(path, MaxImageBytes); !bytes) {
            status.warning = bytes.error().message();
        } else {
            // The size and the checksum come from the same bytes, so they agree even if the file
            // changes afterwards.
            status.current = true;
            status.size = bytes->size();
            status.sha256 = sha256Hex(*bytes);
        }
        result.push_back(std::move(status));
    }
    return result;
}

ReportTable connectionSheetTable(const ConnectionSheet& sheet)
{
    ReportTable table{{"Parameter", "Value"}, {}, {false, false}};
    table.rows.push_back({"Comm Format", std::string(ConnectionCommFormat)});
    // A SINT is one byte, so the number of bytes is also the number of array elements to enter in
    // the module's settings.
    table.rows.push_back({"Input size", std::to_string(sheet.inputBytes) + " (SINT)"});
    table.rows.push_back({"Output size", std::to_string(sheet.outputBytes) + " (SINT)"});
    table.rows.push_back({"Configuration size", std::to_string(sheet.configurationBytes)});
    table.rows.push_back({"Requested packet interval", packetIntervalText(sheet) + " (" + sheet.intervalReason + ")"});
    // Warnings are rows of the same table, so they stay next to the values they concern.
    for (const std::string& warning : sheet.warnings)
        table.rows.push_back({"Warning", warning});
    return table;
}

// Reads everything from the folder and writes nothing. `date` is taken as given, both for the text
// and for the file's information.
Result<ProjectReport> buildProjectReport(const std::string& projectDir, const std::string& date)
{
    ProjectReport report;
    report.projectName = projectNameOf(projectDir);
    report.title = "Commissioning report: " + report.projectName;
    report.date = date;
    report.version = VELMIRA_VERSION;

    // Existence is asked separately, because a missing file does not end the report: the Project
    // section then warns about the missing sizes and names the built-in settings. A failed query
    // or a failed load does end it.
    const std::string communicationPath = joinPath(projectDir, CommunicationFileName);
    auto present = inputExists(communicationPath);
    if (!present)
        return std::unexpected(present.error());
    auto settings = loadCommunicationSettings(communicationPath);
    if (!settings)
        return std::unexpected(settings.error());
    // The maps are collected in the order of ProjectSides. The "Image map" section at the end uses
    // the position in this list as the picture's number.
    for (const ProjectSide* side : ProjectSides) {
        auto map = readCompiledImageMap(projectDir, *side);
        if (!map)
            return std::unexpected(map.error());
        report.maps.push_back(std::move(*map));
    }

    ReportSection project{"Project", {}};
    project.blocks.push_back(ReportParagraph{"Project: " + report.projectName});
    project.blocks.push_back(ReportParagraph{"Date: " + report.date});
    project.blocks.push_back(ReportParagraph{"Program version: " + report.version});
    project.blocks.push_back(ReportHeading{"Communication settings (" + std::string(CommunicationFileName) + ")"});
    if (*present) {
        project.blocks.push_back(settingsTable(*settings));
    } else {
        project.blocks.push_back(ReportParagraph{std::string(MissingImageSizesMessage), true});
        project.blocks.push_back(ReportParagraph{"The device is compiled with " + builtInSettingsText() + "."});
    }
    project.blocks.push_back(ReportHeading{"Connection of the PLC's generic EtherNet/IP module"});
    // The check reports a signals file that cannot be read; the report then leaves the signals out.
    std::optional<ProjectSignals> signals;
    // A failure here is not returned. The connection sheet is then built from an empty
    // ProjectSignals and the sections of the two sides get no signals.
    auto frames = readProjectFrames(projectDir);
    if (frames) {
        // Two tests: the load succeeded, and there was a signals file to load. Without both, the
        // frames stay as they are, with no signals attached.
        if (auto loaded = loadProjectSignals(projectDir); loaded && *loaded)
            attachSignals(*frames, std::move(*loaded));
    }
    const ProjectSignals noFrames;
    // Must come before the frames are moved into `signals` further down, since it reads them.
    auto sheet = buildConnectionSheet(projectDir, frames ? *frames : noFrames, std::string(DefaultModuleName));
    if (!sheet)
        return std::unexpected(sheet.error());
    project.blocks.push_back(connectionSheetTable(*sheet));
    appendImageFiles(project, projectDir);
    report.sections.push_back(std::move(project));

    report.sections.push_back(findingsSection(projectDir));

    // Moves the frames only when a signals file is attached, so the side sections get a null
    // pointer otherwise. *frames must not be read after this.
    if (frames && frames->signalFile)
        signals = std::move(*frames);
    for (const ProjectSide* side : ProjectSides) {
        auto section = sideSection(projectDir, *side, signals ? &*signals : nullptr);
        if (!section)
            return std::unexpected(section.error());
        report.sections.push_back(std::move(*section));
    }

    ReportSection maps{"Image map", {}};
    for (std::size_t i = 0; i < report.maps.size(); ++i) {
        const ImageMap& map = report.maps[i];
        maps.blocks.push_back(ReportHeading{capitalised(map.side->imageName) + " image"});
        // Holds the index only; the map itself stays in report.maps, where the rendering has to
        // look it up.
        maps.blocks.push_back(ReportPicture{i});
        // An image without any used byte gets no table, and one without free bytes no list, so no
        // empty block is rendered.
        if (ReportTable table = imageTable(map); !table.rows.empty())
            maps.blocks.push_back(std::move(table));
        if (std::string free = freeBytesText(map); !free.empty())
            maps.blocks.push_back(ReportParagraph{"Free bytes: " + free});
    }
    report.sections.push_back(std::move(maps));
    return report;
}

std::string renderReport(const ProjectReport& report, ReportFormat format)
{
    return format == ReportFormat::Pdf ? renderReportPdf(report) : renderReportHtml(report);
}

// The suffix is checked first, so a wrong one is reported before any document is read. The output
// is written only once the whole report is rendered, so an error while building it leaves an
// existing file at `path` untouched.
Status writeProjectReport(const std::string& projectDir, const std::string& path, const std::string& date)
{
    const auto format = reportFormatOf(path);
    if (!format)
        return fail(fileNameOf(path) + ": a report is written as .html or .pdf");
    auto report = buildProjectReport(projectDir, date);
    if (!report)
        return std::unexpected(report.error());
    return writeOutputFile(path, renderReport(*report, *format));
}

} // namespace velmira
