/*
 * Compares two DiffSource values and collects the differences by kind: settings, parameter block,
 * frames, byte mapping, image owners and, on request, image bytes. Frames are paired by a key of
 * side, identifier and occurrence, never by row, so a shifted row does not look like a removal and
 * an addition. diffSources works on the decoded block and records, which projects and images both
 * have; the documents' texts are used only where both sides have them. diffImageBytes compares raw
 * bytes and therefore needs two image sources, which diffFolders obtains by compiling projects to
 * temporary images after the main comparison is done.
 */
#include "core/diff/FolderDiff.h"

#include "core/compiler/ImageDump.h"
#include "core/documents/ByteMap.h"
#include "core/documents/FrameDocuments.h"

#include <algorithm>
#include <array>
#include <map>
#include <span>
#include <tuple>
#include <utility>

namespace velmira {

namespace {

// Walks the field table with a templated lambda because the members differ in type. Values are
// compared as numbers and turned into text only when they differ; each such change counts for the
// device and keeps the field's offset.
std::vector<ValueChange> diffParameterBlocks(const ParameterBlock& before, const ParameterBlock& after)
{
    std::vector<ValueChange> changes;
    forEachParamField([&]<typename T>(const ParamField<T>& field) {
        const T& a = before.*field.member;
        const T& b = after.*field.member;
        if (a != b)
            changes.push_back({std::string(field.name), paramFieldText(a, field.kind), paramFieldText(b, field.kind),
                               true, field.offset});
    });
    return changes;
}

using RecordBytes = std::array<std::uint8_t, FrameRecordSize>;

RecordBytes bytesOf(const FrameRecord& record)
{
    RecordBytes bytes{};
    record.writeTo(bytes);
    return bytes;
}

// Puts the bytes together lowest first, whatever the byte order of the host. The bytes 81 01 00 00
// give 0x181. A field may have at most four bytes, or the shift would leave the 32-bit value.
std::uint32_t fieldValue(std::span<const std::uint8_t> record, const FrameRecordField& field)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < field.size; ++i)
        value |= static_cast<std::uint32_t>(record[field.offset + i]) << (8 * i);
    return value;
}

// Goes by offset alone: everything from the start of BytePos onward counts as a position. A field
// placed after BytePos in the record would be taken for a position too.
bool isPositionField(const FrameRecordField& field)
{
    return field.offset >= offsetof(FrameRecord, BytePos);
}

bool isIdField(const FrameRecordField& field)
{
    return field.offset == offsetof(FrameRecord, CobId);
}

std::string recordFieldText(std::span<const std::uint8_t> record, const FrameRecordField& field)
{
    const std::uint32_t value = fieldValue(record, field);
    if (isIdField(field)) {
        // The side stays null because id() and format() use the identifier only.
        const FrameName name{nullptr, value, {}};
        return name.id() + " (" + name.format() + ")";
    }
    if (isPositionField(field))
        return positionText(static_cast<std::uint16_t>(value));
    return std::to_string(value);
}

std::optional<std::size_t> columnOf(const ProjectSide& side, std::string_view attribute)
{
    for (std::size_t c = 0; c < side.columns.size(); ++c) {
        if (side.columns[c].attribute == attribute)
            return c;
    }
    return std::nullopt;
}

std::string mnemonicOf(const DiffFrame& frame)
{
    const auto column = columnOf(*frame.side, MnemonicAttribute);
    // Gives an empty text in three cases: the side has no such column, the frame came from an
    // image and has no texts, or the row lacks the attribute.
    if (!column || *column >= frame.texts.size() || !frame.texts[*column])
        return {};
    return *frame.texts[*column];
}

// Whether the device gets something else when this column's text changes.
bool columnReachesDevice(std::string_view attribute, const FrameRecord& a, const FrameRecord& b)
{
    if (attribute == DimensionAttribute)
        return a.Dimension != b.Dimension;
    if (attribute == TimeOutAttribute)
        return a.TimeOut != b.TimeOut;
    if (attribute == TimerSendAttribute || attribute == SendTypeAttribute)
        return a.TimerSend != b.TimerSend;
    // The identifier and format are the frame's name, which both share; the Mnemonic stays in the project.
    return false;
}

// These columns make up the frame's name, which is shown with every frame, so frameFields does not
// list them again.
bool keyColumn(std::string_view attribute)
{
    return attribute == CobIdAttribute || attribute == TypeAttribute;
}

// The record without its byte positions, which the mapping compares on its own.
bool recordFieldsDiffer(const FrameRecord& a, const FrameRecord& b)
{
    FrameRecord x = a;
    FrameRecord y = b;
    x.BytePos = y.BytePos;
    return !(x == y);
}

// Takes the first Dimension positions, but no more than the array has, because an image may hold a
// larger Dimension than a record has places for.
std::vector<std::uint16_t> positionsInUse(const FrameRecord& record)
{
    const std::size_t used = std::min<std::size_t>(record.Dimension, record.BytePos.size());
    return {record.BytePos.begin(), record.BytePos.begin() + static_cast<std::ptrdiff_t>(used)};
}

// A frame named by its side, identifier and the how-manieth of that identifier on its side.
using FrameKey = std::tuple<FrameDirection, std::uint32_t, std::size_t>;

// Returns one key per frame, in the order of source.frames, so an index into one is valid in the
// other. If 0x181 stands twice among the received frames, the two get the occurrences 0 and 1; the
// n-th of one source is later paired with the n-th of the other.
std::vector<FrameKey> frameKeys(const DiffSource& source)
{
    std::map<std::pair<FrameDirection, std::uint32_t>, std::size_t> seen;
    std::vector<FrameKey> keys;
    keys.reserve(source.frames.size());
    for (const DiffFrame& frame : source.frames) {
        const std::size_t occurrence = seen[{frame.side->direction, frame.record.CobId}]++;
        keys.emplace_back(frame.side->direction, frame.record.CobId, occurrence);
    }
    return keys;
}

// The indexes of the longest run of `values` that rises, in order.
std::vector<std::size_t> longestRisingRun(const std::vector<std::size_t>& values)
{
    std::vector<std::size_t> tails;   // index of the smallest tail of a run of each length
    std::vector<std::size_t> parents; // index of the element before each in its run
    parents.assign(values.size(), static_cast<std::size_t>(-1));
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The values that tails points to always rise, which the binary search needs. The search
        // finds the first tail not below the new value; that tail is replaced, so a run of the
        // same length now ends as low as possible.
        auto at = std::lower_bound(tails.begin(), tails.end(), values[i],
                                   [&values](std::size_t index, std::size_t value) { return values[index] < value; });
        // The entry just before the found place ends the run that this element extends. At the
        // front there is none, and the parent keeps the marker that ends the walk below.
        if (at != tails.begin())
            parents[i] = *(at - 1);
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    std::vector<std::size_t> run;
    // Follows the parents back from the end of the longest run, so the indexes come out last first
    // and have to be reversed.
    for (std::size_t i = tails.empty() ? static_cast<std::size_t>(-1) : tails.back(); i != static_cast<std::size_t>(-1);
         i = parents[i])
        run.push_back(i);
    std::reverse(run.begin(), run.end());
    return run;
}

// For a matched pair the mnemonic of the newer frame is preferred, and the older one steps in when
// the newer has none. The identifier can be taken from either, since matched frames share it.
FrameName nameOf(const DiffFrame& frame, const DiffFrame* newer = nullptr)
{
    const DiffFrame& named = newer ? *newer : frame;
    std::string mnemonic = mnemonicOf(named);
    if (mnemonic.empty() && newer)
        mnemonic = mnemonicOf(frame);
    return {frame.side, frame.record.CobId, std::move(mnemonic)};
}

// Every field of a frame one side alone holds, with its value.
std::vector<ValueChange> frameFields(const DiffFrame& frame, bool added, bool inWords)
{
    std::vector<ValueChange> fields;
    auto put = [&](std::string name, std::optional<std::string> value) {
        ValueChange change{std::move(name), std::nullopt, std::nullopt, true};
        (added ? change.after : change.before) = std::move(value);
        fields.push_back(std::move(change));
    };
    if (inWords) {
        for (std::size_t c = 0; c < frame.side->columns.size() && c < frame.texts.size(); ++c) {
            if (!keyColumn(frame.side->columns[c].attribute))
                put(std::string(frame.side->columns[c].attribute), frame.texts[c]);
        }
        return fields;
    }
    const RecordBytes bytes = bytesOf(frame.record);
    for (const FrameRecordField& field : FrameRecordFields) {
        // The identifier and direction are already in the frame's name, and the positions are
        // reported separately through positionsInUse.
        if (!isIdField(field) && !isPositionField(field) && field.name != "reserved" && field.name != "direction")
            put(std::string(field.name), recordFieldText(bytes, field));
    }
    return fields;
}

// The fields of a frame both sides hold that differ: in the documents' words
// between two projects, else as the records hold them.
std::vector<ValueChange> changedFields(const DiffFrame& a, const DiffFrame& b)
{
    std::vector<ValueChange> fields;
    if (!a.texts.empty() && !b.texts.empty()) {
        for (std::size_t c = 0; c < a.side->columns.size() && c < a.texts.size() && c < b.texts.size(); ++c) {
            // Two missing attributes compare equal, while a missing one and an empty text differ.
            if (a.texts[c] == b.texts[c])
                continue;
            const std::string_view attribute = a.side->columns[c].attribute;
            fields.push_back(
                {std::string(attribute), a.texts[c], b.texts[c], columnReachesDevice(attribute, a.record, b.record)});
        }
        return fields;
    }
    const RecordBytes x = bytesOf(a.record);
    const RecordBytes y = bytesOf(b.record);
    for (const FrameRecordField& field : FrameRecordFields) {
        // Only the identifier and the positions are skipped here. Unlike in frameFields, a
        // differing direction or reserved value is listed.
        if (isIdField(field) || isPositionField(field) || fieldValue(x, field) == fieldValue(y, field))
            continue;
        fields.push_back({std::string(field.name), recordFieldText(x, field), recordFieldText(y, field), true});
    }
    return fields;
}

// The state of one side's image map as the records give it, so projects and images are mapped alike.
ByteMapState mapStateOf(const DiffSource& source, const ProjectSide& side, std::vector<std::size_t>& frameIndexes)
{
    ByteMapState state;
    const std::uint32_t size = side.isSent() ? source.block.NumByteOut : source.block.NumByteIn;
    // The state holds a signed size, so larger values are capped at 0x7FFFFFFF instead of turning
    // negative.
    state.imageSize = static_cast<std::int32_t>(std::min<std::uint32_t>(size, 0x7FFFFFFF));
    // CanPolls counts from 1 and 0 means no poll byte, so a value of 5 gives image byte 4. The
    // test for 0 must come first because the unsigned subtraction would wrap. The upper limit
    // keeps the result below NoImageByte and within 16 bits.
    if (side.holdsPollByte && source.block.CanPolls != 0 && source.block.CanPolls - 1 < NoImageByte)
        state.pollByte = static_cast<std::uint16_t>(source.block.CanPolls - 1);
    for (std::size_t i = 0; i < source.frames.size(); ++i) {
        const DiffFrame& frame = source.frames[i];
        if (frame.side != &side)
            continue;
        frameIndexes.push_back(i);
        state.lines.push_back(nameOf(frame).id());
        state.mnemonics.push_back(mnemonicOf(frame));
        state.entries.push_back({frame.record.Dimension, frame.record.BytePos});
    }
    return state;
}

using OwnerKey = std::pair<FrameKey, int>;

// Both maps go by image byte and have the same positions. The keys serve for comparing two
// sources, the owners for showing them.
struct SideOwners
{
    std::map<std::uint32_t, std::vector<ImageByteOwner>> owners;
    std::map<std::uint32_t, std::vector<OwnerKey>> keys;
};

SideOwners ownersOf(const DiffSource& source, const std::vector<FrameKey>& keys, const ProjectSide& side)
{
    std::vector<std::size_t> frameIndexes;
    const ImageMap map = buildImageMap(side, mapStateOf(source, side, frameIndexes));
    SideOwners result;
    for (const ImageByte& byte : map.bytes) {
        if (byte.owners.empty())
            continue;
        auto& keyList = result.keys[byte.position];
        for (const ImageByteOwner& owner : byte.owners)
            keyList.emplace_back(keys[frameIndexes[owner.frame]], owner.frameByte);
        // Sorted so that the order in which frames claim a shared byte does not count as a
        // difference. The owners for display keep the order of the map.
        std::sort(keyList.begin(), keyList.end());
        result.owners[byte.position] = byte.owners;
    }
    return result;
}

// Visits each image byte that has an owner in at least one source, once and in rising order. A
// byte without owners in both never appears.
std::vector<OwnerChange> diffOwners(const DiffSource& a, const std::vector<FrameKey>& keysA, const DiffSource& b,
                                    const std::vector<FrameKey>& keysB)
{
    std::vector<OwnerChange> changes;
    for (const ProjectSide* side : ProjectSides) {
        const SideOwners before = ownersOf(a, keysA, *side);
        const SideOwners after = ownersOf(b, keysB, *side);
        std::vector<std::uint32_t> positions;
        for (const auto& [position, keys] : before.keys)
            positions.push_back(position);
        for (const auto& [position, keys] : after.keys)
            positions.push_back(position);
        // The two lists are joined, so a byte owned in both sources appears twice until unique
        // drops the repeat; unique only removes neighbours, hence the sort before it.
        std::sort(positions.begin(), positions.end());
        positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
        for (std::uint32_t position : positions) {
            const auto keysBefore = before.keys.find(position);
            const auto keysAfter = after.keys.find(position);
            // A byte owned in one source only is missing from the other's keys and so counts as
            // changed. Its missing half stays an empty list.
            const bool sameOwners = keysBefore != before.keys.end() && keysAfter != after.keys.end() &&
                                    keysBefore->second == keysAfter->second;
            if (sameOwners)
                continue;
            OwnerChange change{side, position, {}, {}};
            if (auto found = before.owners.find(position); found != before.owners.end())
                change.before = found->second;
            if (auto found = after.owners.find(position); found != after.owners.end())
                change.after = found->second;
            changes.push_back(std::move(change));
        }
    }
    return changes;
}

} // namespace

std::string_view frameChangeName(FrameChangeKind kind)
{
    switch (kind) {
    case FrameChangeKind::Added:
        return "added";
    case FrameChangeKind::Removed:
        return "removed";
    case FrameChangeKind::Changed:
        return "changed";
    case FrameChangeKind::Moved:
        return "moved";
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn when a new kind is not handled.
    return "changed";
}

std::string FrameName::id() const
{
    return recordIdText(cobId);
}

std::string FrameName::format() const
{
    return recordFormatText(cobId);
}

std::string FrameName::text() const
{
    // A name without a side reads as received.
    return std::string(side && side->isSent() ? "sent" : "received") + " " + id() + " (" + format() + ")";
}

// Settings are left out on purpose of this test: a text that matters to the device shows up in the
// parameter block. Frames count through their own flag, so one that merely moved does not make the
// answer true by itself.
bool FolderDiff::deviceChanges() const
{
    return !parameterBlock.empty() || !mappings.empty() || !owners.empty() ||
           std::ranges::any_of(frames, [](const FrameChange& change) { return change.device; });
}

// Matches the frames first, then finds the moved ones, then lists removed, added and changed
// frames, and sorts at the end. Both sources must hold their frames received first and in row
// order, as the readers in DiffSource deliver them.
FolderDiff diffSources(const DiffSource& a, const DiffSource& b)
{
    FolderDiff diff;
    diff.folderBefore = a.folder;
    diff.folderAfter = b.folder;
    diff.kindBefore = a.kind;
    diff.kindAfter = b.kind;

    const bool inWords = a.kind == DiffSourceKind::Project && b.kind == DiffSourceKind::Project;
    if (inWords) {
        for (std::size_t i = 0; i < CommunicationSettingRows.size(); ++i) {
            if (a.settings[i] != b.settings[i])
                diff.settings.push_back(
                    {std::string(CommunicationSettingRows[i].element), a.settings[i], b.settings[i], false});
        }
    }
    diff.parameterBlock = diffParameterBlocks(a.block, b.block);

    const std::vector<FrameKey> keysA = frameKeys(a);
    const std::vector<FrameKey> keysB = frameKeys(b);
    // Keys are unique within a source because of the occurrence number, so no entry overwrites
    // another.
    std::map<FrameKey, std::size_t> indexA;
    for (std::size_t i = 0; i < keysA.size(); ++i)
        indexA[keysA[i]] = i;

    // Matched pairs in the newer side's order, then the older's rows along them tell which frames moved.
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    std::vector<bool> matchedA(a.frames.size(), false);
    for (std::size_t j = 0; j < keysB.size(); ++j) {
        if (auto found = indexA.find(keysB[j]); found != indexA.end()) {
            pairs.emplace_back(found->second, j);
            matchedA[found->second] = true;
        }
    }
    // Every pair starts as moved, and those in the longest rising run of old rows are cleared. If
    // the rows A, B, C become C, A, B, the old rows read 2, 0, 1; A and B form the run and only C
    // is reported as moved. Since only the order counts, inserting or removing a row moves nobody.
    std::vector<bool> moved(pairs.size(), true);
    for (const ProjectSide* side : ProjectSides) {
        std::vector<std::size_t> onSide;
        std::vector<std::size_t> rowsA;
        for (std::size_t p = 0; p < pairs.size(); ++p) {
            if (b.frames[pairs[p].second].side == side) {
                onSide.push_back(p);
                rowsA.push_back(a.frames[pairs[p].first].row);
            }
        }
        // The run holds indexes into rowsA, which onSide translates back to indexes into pairs.
        for (std::size_t kept : longestRisingRun(rowsA))
            moved[onSide[kept]] = false;
    }

    for (std::size_t i = 0; i < a.frames.size(); ++i) {
        if (matchedA[i])
            continue;
        const DiffFrame& frame = a.frames[i];
        diff.frames.push_back({FrameChangeKind::Removed, nameOf(frame), frame.row, std::nullopt,
                               frameFields(frame, false, inWords), positionsInUse(frame.record), true});
    }
    for (std::size_t j = 0; j < b.frames.size(); ++j) {
        if (indexA.contains(keysB[j]))
            continue;
        const DiffFrame& frame = b.frames[j];
        diff.frames.push_back({FrameChangeKind::Added, nameOf(frame), std::nullopt, frame.row,
                               frameFields(frame, true, inWords), positionsInUse(frame.record), true});
    }
    for (std::size_t p = 0; p < pairs.size(); ++p) {
        const DiffFrame& before = a.frames[pairs[p].first];
        const DiffFrame& after = b.frames[pairs[p].second];
        const FrameName name = nameOf(before, &after);
        auto fields = changedFields(before, after);
        // The flag joins the two views: the records without their positions, and the fields listed
        // above. A change of position alone does not set it, since that goes into the mappings,
        // which deviceChanges tests separately.
        const bool device = recordFieldsDiffer(before.record, after.record) ||
                            std::ranges::any_of(fields, [](const ValueChange& field) { return field.device; });
        // A pair that differs only in its byte positions gets no entry among the frames; it
        // appears in the mappings alone. A frame that has both moved and changed is listed once as
        // changed, with its moved flag set.
        if (!fields.empty() || moved[p]) {
            const FrameChangeKind kind = fields.empty() ? FrameChangeKind::Moved : FrameChangeKind::Changed;
            diff.frames.push_back({kind, name, before.row, after.row, std::move(fields), {}, device, moved[p]});
        }
        // n is the byte number as people count it, 1 to 8, and the array index is one less. All
        // eight places are compared, even those beyond the frame's Dimension.
        for (int n = 1; n <= 8; ++n) {
            const std::uint16_t from = before.record.BytePos[static_cast<std::size_t>(n - 1)];
            const std::uint16_t to = after.record.BytePos[static_cast<std::size_t>(n - 1)];
            if (from != to)
                diff.mappings.push_back({name, n, from, to});
        }
    }
    // The new row is used where there is one; only a removed frame falls back to its old row, so
    // one of the two is always set.
    const auto rowOf = [](const FrameChange& change) { return change.rowAfter ? *change.rowAfter : *change.rowBefore; };
    std::stable_sort(diff.frames.begin(), diff.frames.end(), [&rowOf](const FrameChange& x, const FrameChange& y) {
        const bool sentX = x.frame.side->isSent();
        const bool sentY = y.frame.side->isSent();
        // When the sides differ, x comes first exactly when y is the sent one. Within a side the
        // rows decide, and the stable sort puts a removed frame ahead of another with the same
        // row, as removed frames were added first.
        return sentX != sentY ? sentY : rowOf(x) < rowOf(y);
    });
    std::stable_sort(diff.mappings.begin(), diff.mappings.end(), [](const MappingChange& x, const MappingChange& y) {
        return !x.frame.side->isSent() && y.frame.side->isSent();
    });
    diff.owners = diffOwners(a, keysA, b, keysB);
    return diff;
}

// Both sources must be image sources read by readImageSource: bank1 is read at every field's
// offset without a length check, and a project source leaves it empty.
std::vector<ImageByteChange> diffImageBytes(const DiffSource& a, const DiffSource& b)
{
    std::vector<ImageByteChange> changes;
    const std::string bank1(Bank1FileName);
    forEachParamField([&]<typename T>(const ParamField<T>& field) {
        const std::size_t size = paramFieldSize<T>();
        // Compares the stored bytes, while the texts come from the block decoded from those same
        // bytes.
        if (!std::equal(a.bank1.begin() + static_cast<std::ptrdiff_t>(field.offset),
                        a.bank1.begin() + static_cast<std::ptrdiff_t>(field.offset + size),
                        b.bank1.begin() + static_cast<std::ptrdiff_t>(field.offset)))
            changes.push_back({bank1, field.offset, size, std::string(field.name),
                               paramFieldText(a.block.*field.member, field.kind),
                               paramFieldText(b.block.*field.member, field.kind)});
    });

    const std::string bank2(Bank2FileName);
    const std::size_t recordsA = a.bank2.size() / FrameRecordSize;
    const std::size_t recordsB = b.bank2.size() / FrameRecordSize;
    // Records are paired by their place in the file, not by identifier as in diffSources. After an
    // inserted record, each later one is therefore compared with a different frame and may be
    // reported field by field.
    for (std::size_t i = 0; i < std::max(recordsA, recordsB); ++i) {
        const std::size_t at = i * FrameRecordSize;
        const std::string record = "record #" + std::to_string(i);
        auto view = [at](const DiffSource& source) {
            return std::span<const std::uint8_t>(source.bank2.data() + at, FrameRecordSize);
        };
        auto whole = [&](const DiffSource& source) {
            const FrameRecord decoded =
                FrameRecord::fromBytes(std::span<const std::uint8_t, FrameRecordSize>(view(source)));
            const FrameName name{decoded.Direction == DirectionSent ? &SentSide : &ReceivedSide, decoded.CobId, {}};
            return name.text();
        };
        // Only one source has this record, because the loop stops at the larger count. It is
        // reported whole, with the frame's name on the side that has it and nothing on the other.
        if (i >= recordsA || i >= recordsB) {
            ImageByteChange change{bank2, at, FrameRecordSize, record, std::nullopt, std::nullopt};
            (i < recordsA ? change.before : change.after) = whole(i < recordsA ? a : b);
            changes.push_back(std::move(change));
            continue;
        }
        for (const FrameRecordField& field : FrameRecordFields) {
            const auto x = view(a);
            const auto y = view(b);
            // The offset reported is that of the field within the file. For record #2 it is twice
            // FrameRecordSize plus the field's own offset.
            if (fieldValue(x, field) != fieldValue(y, field))
                changes.push_back({bank2, at + field.offset, field.size, record + " " + std::string(field.name),
                                   recordFieldText(x, field), recordFieldText(y, field)});
        }
    }
    return changes;
}

Result<FolderDiff> diffFolders(const std::string& before, const std::string& after, const DiffOptions& options)
{
    // The first folder that cannot be read ends the comparison, so when both are unreadable only
    // the older one is reported.
    auto a = readDiffSource(before);
    if (!a)
        return std::unexpected(a.error());
    auto b = readDiffSource(after);
    if (!b)
        return std::unexpected(b.error());
    FolderDiff diff = diffSources(*a, *b);
    if (options.compileImages) {
        auto imagesOf = [](DiffSource& source) -> Result<DiffSource> {
            // Moves the source away instead of copying its bytes. That is possible only because
            // diffSources has already finished with both, and neither is used after this as a
            // source.
            if (source.kind == DiffSourceKind::Images)
                return std::move(source);
            return compileToTemporaryImages(source.folder);
        };
        // A project that compiled in memory can still fail here, for example when the temporary
        // folder cannot be created. The whole comparison then fails, and the differences already
        // found are not returned.
        auto imagesA = imagesOf(*a);
        if (!imagesA)
            return std::unexpected(imagesA.error());
        auto imagesB = imagesOf(*b);
        if (!imagesB)
            return std::unexpected(imagesB.error());
        diff.images = diffImageBytes(*imagesA, *imagesB);
    }
    return diff;
}

} // namespace velmira
