// Typed PLC data and Structured Text generated from the signals of a project's
// frames: one structure per message, one member per signal, a decode routine
// that fills the structures from the input image and an encode routine that
// fills the output image from them.
//
// buildSignalCode() decides names, member types and where every bit of every
// signal lies in its image (any byte placement the byte maps give); the two
// routines are then written in one of two dialects:
//  - Logix: the image is the generic module's SINT array (MODULE:I.Data[n],
//    MODULE:O.Data[n]); bit fields move with BTD, IEEE values with COP, since
//    that ST has no shift operators and a SINT is signed;
//  - IEC: the image is an ARRAY OF BYTE; only standard operators and typed
//    conversions (SHL, SHR, AND, OR, BYTE_TO_LWORD, ...). The IEEE values use
//    DWORD_TO_REAL, REAL_TO_DWORD, LWORD_TO_LREAL and LREAL_TO_LWORD read as
//    copying the bits unchanged; the routine's comments say so.
//
// A signal that cannot be placed (a byte without an image byte, beyond the
// frame or the image) or typed is left out with a warning. Nothing here reads
// files or fails.
#pragma once

#include "core/exchange/SignalTable.h"
#include "core/signals/Signal.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmira {

enum class PlcDialect
{
    Logix,
    Iec,
};

enum class PlcType
{
    Bool,
    Sint,
    Int,
    Dint,
    Lint,
    Usint,
    Uint,
    Udint,
    Ulint,
    Real,
    Lreal,
};

// "BOOL", "SINT", ..., "LREAL".
std::string_view plcTypeName(PlcType type);

// The member type of a signal: BOOL for a 1-bit unsigned value with factor 1
// and offset 0; with factor 1 and offset 0 the smallest integer type that holds
// the raw range (Logix has signed types only); REAL otherwise, LREAL for an
// IEEE double. Nothing for a 64-bit unsigned value in Logix, which has no type
// for it, for a signal of no usable length, or for a scaling the routines
// cannot carry (scalingProblem()).
std::optional<PlcType> memberType(const Signal& signal, PlcDialect dialect);

// Why a scaled signal gets no member: a factor of 0, from which no raw value
// can be worked back, or for a REAL member a factor or offset that a REAL
// cannot hold (the routines would scale by infinity or divide by 0). Nothing
// for a scaling that can be carried.
std::optional<std::string> scalingProblem(const Signal& signal);

// Whether a REAL member cannot hold every value raw * factor + offset exactly.
bool realIsInexact(const Signal& signal);

// Bits of one data byte that carry consecutive bits of a signal's raw value.
struct BitRun
{
    int frameByte = 0; // 0-based
    int imageByte = 0;
    int firstBit = 0; // in the byte, 0 = least significant
    int rawBit = 0;   // of the raw value, 0 = least significant
    int length = 0;
};

// The runs of a signal's raw value, from its least significant bit, within
// data bytes 0 to 7 (a run never crosses raw bit 32); empty when a bit lies
// beyond byte 7.
std::vector<BitRun> signalBitRuns(const Signal& signal);

struct PlcMember
{
    std::string name;
    const Signal* signal = nullptr;
    PlcType type = PlcType::Dint;
    std::string description;
};

struct PlcStructure
{
    std::string name;
    const SignalMessage* message = nullptr;
    std::vector<PlcMember> members; // in the message's order
};

struct PlacedSignal
{
    std::size_t member = 0; // of the instance's structure
    std::vector<BitRun> runs;
};

// A frame row whose message has signals: the tag holding its structure.
struct PlcInstance
{
    std::string name;
    std::size_t structure = 0;
    const ProjectSide* side = nullptr;
    std::size_t row = 0; // 0-based frame row
    std::uint32_t id = 0;
    bool extended = false;
    std::vector<PlacedSignal> placed; // the multiplexor first, then the message's order
};

struct SignalCode
{
    PlcDialect dialect = PlcDialect::Logix;
    std::vector<PlcStructure> structures;
    std::vector<PlcInstance> instances; // input image frames first, as ProjectSignals lists them
    std::vector<std::string> warnings;
    std::size_t inputSize = 0; // image sizes in bytes
    std::size_t outputSize = 0;

    bool hasSide(const ProjectSide& side) const;
};

// Names the scratch variables the routines use; no structure or tag takes them.
inline constexpr std::string_view ScratchNames[] = {"Raw",   "RawWide",  "Wide",     "Scaled", "ScaledWide",
                                                    "Value", "Unsigned", "MuxValue", "Image"};

// The structures and instances of every frame row with signals; bytes at or
// beyond the image sizes count as unmapped.
SignalCode buildSignalCode(const ProjectSignals& project, PlcDialect dialect, std::size_t inputSize,
                           std::size_t outputSize);

// The decode (received side) or encode (sent side) routine's lines. `module`
// names the Logix generic module whose I.Data/O.Data are the images; the IEC
// routines read and write `Image`.
std::vector<std::string> signalRoutine(const SignalCode& code, const ProjectSide& side, const std::string& module);

// A scratch variable a routine of `code` uses, with its type (Logix: RawWide is DINT[2]).
struct ScratchVariable
{
    std::string_view name;
    std::string_view type;
    int dimension = 0; // 0: not an array
};
std::vector<ScratchVariable> scratchVariables(PlcDialect dialect);

} // namespace velmira
