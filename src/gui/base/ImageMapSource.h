// What the image map window needs from the editor it belongs to: the side,
// the entries being edited, the signals of each frame byte, the project
// folder, a way to select a frame byte, and a way to hand
// back entries (the auto-map) that the user still confirms in the editor.
#pragma once

#include "core/exchange/SignalTable.h"
#include "core/imagemap/ImageMap.h"

#include <QString>
#include <cstddef>
#include <vector>

namespace velmira::gui {

class ImageMapSource
{
public:
    virtual ~ImageMapSource() = default;

    virtual const ProjectSide& imageSide() const = 0;
    // The editor's current state: image size, frames and entries, edits included.
    virtual const ByteMapState& imageState() const = 0;
    // The signals each data byte of frame k carries, at k; as many as there are frames, or none.
    virtual const std::vector<ByteSignals>& frameSignals() const = 0;
    // The folder exports are offered in first.
    virtual QString exportFolder() const = 0;
    // The project folder, whose saved documents the PLC tags are made from.
    virtual QString projectFolder() const = 0;
    // True when the editor holds entries its OK has not saved yet.
    virtual bool hasUnsavedEntries() const = 0;
    // Checks and saves the entries as the editor's OK does, the editor staying
    // open; false (the refusal shown) when they stay unsaved.
    virtual bool saveEntries() = 0;
    // Shows frame `frame` (0-based) in the editor, with data byte n (1 to 8) focused.
    virtual void selectFrameByte(std::size_t frame, int n) = 0;
    // Commits what is typed but not yet committed; false when the editor refused it.
    virtual bool commitPendingEntries() = 0;
    // Replaces the editor's entries, one per frame; nothing is saved until the editor's OK.
    virtual void replaceEntries(std::vector<ByteMapEntry> entries) = 0;
};

} // namespace velmira::gui
