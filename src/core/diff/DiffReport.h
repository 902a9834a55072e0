// A comparison told to people and to scripts: the lines `velmira-cli diff`
// prints and the "Compare with…" window lists, and the JSON of --json.
//
// The lines come in sections (settings, parameter block, frames, mapping,
// image owners, compiled images), each headed, and end with one line saying
// whether the device changes. Values taken from the documents are written as
// stored, in quotes where blanks or other signs would hide them.
//
// The JSON is one object, its keys always present in this order:
//   "before", "after": {"folder": text, "kind": "project" | "images"}
//   "device_changes": true | false
//   "settings": [{"element", "old", "new"}]                 (texts; null: no element)
//   "parameter_block": [{"offset": "0x028", "name", "old", "new"}]
//   "frames": [{"change": "added" | "removed" | "changed" | "moved", "side": "received" | "sent",
//               "id": "0x181", "format": "11-bit" | "29-bit", "mnemonic", "old_row", "new_row"
//               (1-based; null where the frame is missing), "moved", "device",
//               "fields": [{"name", "old", "new", "device"}], "positions": [image byte or null]}]
//   "mapping": [{"side", "id", "format", "byte": 1-8, "old", "new"}]   (image byte; null: none)
//   "owners": [{"image": "input" | "output", "byte", "old": [owner], "new": [owner]}],
//             owner {"side", "id", "mnemonic", "row" (1-based), "byte": 1-8}
//   "images": null without compiled images, else [{"file", "offset", "size", "where", "old", "new"}]
#pragma once

#include "core/diff/FolderDiff.h"

#include <string>
#include <vector>

namespace velmira {

enum class DiffLineKind
{
    Heading, // a section's title
    Change,  // a change of the device
    Listed,  // a difference that does not change the device
    Summary, // the closing line
};

struct DiffLine
{
    DiffLineKind kind = DiffLineKind::Change;
    std::string text;
};

std::vector<DiffLine> diffLines(const FolderDiff& diff);

// The lines as text, one per line, the changes indented under their headings.
std::string renderDiffText(const FolderDiff& diff);

// The JSON object above, ended by a newline.
std::string renderDiffJson(const FolderDiff& diff);

} // namespace velmira
