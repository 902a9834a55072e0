/*
 * Gathers the findings on a project's files into one flat list of lines. checkProject looks for
 * interrupted saves first, then runs the settings, frame, bus load and byte map checks and appends
 * what they return. A problem in one document becomes a line and does not stop the later checks.
 * projectPassed reduces the list to one verdict.
 */
#include "core/documents/ProjectCheck.h"

#include "core/base/AtomicFile.h"
#include "core/base/Workspace.h"
#include "core/documents/BusLoad.h"
#include "core/documents/ByteMap.h"
#include "core/documents/CommunicationSettings.h"
#include "core/documents/FrameTableCheck.h"
#include "core/documents/XmlDocument.h"

#include <algorithm>
#include <filesystem>

namespace velmira {

namespace {

void append(std::vector<CheckLine>& lines, std::vector<CheckLine> more)
{
    // `more` is the function's own copy, so its strings can be moved out.
    lines.insert(lines.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

} // namespace

std::vector<CheckLine> checkCommunicationSettings(const std::string& projectDir)
{
    const std::string file(CommunicationFileName);
    const std::string path = joinPath(projectDir, CommunicationFileName);
    auto present = documentExists(path);
    // Not being able to tell whether the file exists is a failure; a file known to be absent,
    // tested next, only warns.
    if (!present)
        return {{file, present.error().messageUnder(file), true, false}};
    if (!*present) {
        return {{file,
                 "the file is missing, so the device will receive the compiler's built-in settings (" +
                     builtInSettingsText() +
                     "), which differ from the defaults the Set Communication dialog shows for a new project",
                 false, true}};
    }
    auto document = loadDocument(path);
    if (!document)
        return {{file, document.error().messageUnder(file), true, false}};
    const XmlElement root = documentRoot(**document);
    std::vector<CheckLine> lines;
    if (auto checked = validateCommunicationSettings(readCommunicationSettings(root)); !checked)
        lines.push_back({file, checked.error().message(), true, false});
    else
        lines.push_back({file, "ok", false, false});
    // Runs after a failed validation too: two such texts after an "ok" give three lines, one "ok"
    // and two warnings.
    for (std::string& text : valuesShownOtherwise(root))
        lines.push_back({file, std::move(text), false, true});
    return lines;
}

std::vector<CheckLine> checkProject(const std::string& projectDir, const KnownCycleTimes& cycleTimes)
{
    std::vector<CheckLine> lines;
    Workspace workspace;
    workspace.projectDir = projectDir;
    workspace.setDocumentPaths();
    // A pending interrupted save only warns, and the checks below still run; an error while
    // looking for one fails the project.
    for (const std::string& first : workspace.groupSaveFirstPaths()) {
        const std::string file = fileNameOf(first);
        auto interrupted = interruptedSavePending(first);
        if (!interrupted)
            lines.push_back({file, interrupted.error().message(), true, false});
        else if (*interrupted)
            lines.push_back({file, std::string(InterruptedDocumentsMessage), false, true});
    }
    append(lines, checkCommunicationSettings(projectDir));

    // The frame documents, the bus load, then the byte maps, each side in ProjectSides order.
    for (const ProjectSide* side : ProjectSides)
        append(lines, checkFrameDocument(projectDir, *side));
    // An empty result adds no line, so the report can lack a bus load entry.
    if (auto busLoad = checkBusLoad(projectDir, cycleTimes))
        lines.push_back(std::move(*busLoad));
    for (const ProjectSide* side : ProjectSides)
        append(lines, checkByteMapDocument(projectDir, *side));

    // The line names the folder, though the pending save is looked up by the path of one file
    // inside it.
    const std::string bin(BinFolderName);
    auto interrupted = interruptedSavePending(joinPath(joinPath(projectDir, BinFolderName), Bank1FileName));
    if (!interrupted)
        lines.push_back({bin, interrupted.error().message(), true, false});
    else if (*interrupted)
        lines.push_back({bin, std::string(InterruptedImagesMessage), false, true});

    return lines;
}

bool projectPassed(const std::vector<CheckLine>& lines)
{
    // Warnings do not count, and an empty list passes.
    return std::ranges::none_of(lines, [](const CheckLine& line) { return line.failed; });
}

} // namespace velmira
