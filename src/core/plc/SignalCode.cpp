/*
 * Places the project's signals in the PLC's two images and writes the Structured Text that moves
 * them between raw bits and typed structure members. buildSignalCode() comes first: it chooses
 * member types, splits signals into bit runs, maps the runs to image bytes and leaves out, with a
 * warning, what it cannot place. signalRoutine() then walks that result for one side and writes
 * decode lines for a received image or encode lines for a sent one, in Logix or IEC form. The
 * result points into the ProjectSignals it was built from, so that object must outlive it.
 */
#include "core/plc/SignalCode.h"

#include "core/base/Text.h"
#include "core/exchange/TagExport.h"
#include "core/exchange/TextEncoding.h"
#include "core/signals/SignalLayout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <set>

namespace velmira {

namespace {

// The raw range of a signal's value, exact for every length up to 64 bits.
struct RawRange
{
    long double low = 0;
    long double high = 0;
};

// Two's complement for signed signals, plain binary for the rest: 12 bits give -2048 to 2047
// signed and 0 to 4095 unsigned. Float and Double fall under the second case too, but their
// callers handle them before using the range.
RawRange rawRange(const Signal& signal)
{
    // A length outside 1 to 64 counts as the nearer limit, so the span stays between 2 and 2 to
    // the power of 64.
    const int length = std::clamp(signal.length, 1, 64);
    const long double span = std::ldexp(1.0L, length);
    if (signal.valueType == SignalValueType::Signed)
        return {-span / 2, span / 2 - 1};
    return {0, span - 1};
}

// What an integer member can hold, for clampInteger() to compare with the signal's raw range. Real
// and Lreal give an empty 0 to 0 range; real members are limited by clampReal(), which does not
// ask here.
RawRange typeRange(PlcType type)
{
    switch (type) {
    case PlcType::Bool:
        return {0, 1};
    case PlcType::Sint:
        return {-128, 127};
    case PlcType::Int:
        return {-32768, 32767};
    case PlcType::Dint:
        return {-2147483648.0L, 2147483647.0L};
    case PlcType::Lint:
        return {-9223372036854775808.0L, 9223372036854775807.0L};
    case PlcType::Usint:
        return {0, 255};
    case PlcType::Uint:
        return {0, 65535};
    case PlcType::Udint:
        return {0, 4294967295.0L};
    case PlcType::Ulint:
        return {0, 18446744073709551615.0L};
    case PlcType::Real:
    case PlcType::Lreal:
        break;
    }
    return {};
}

bool isScaled(const Signal& signal)
{
    return signal.factor != 1 || signal.offset != 0;
}

// Such a signal's raw bits are already a floating-point pattern, so they are copied or
// reinterpreted and never converted from an integer.
bool isIeee(const Signal& signal)
{
    return signal.valueType == SignalValueType::Float || signal.valueType == SignalValueType::Double;
}

// Writes a whole number without a point or exponent. The sign is written apart from the magnitude
// because the lowest 64-bit value, -9223372036854775808, has a magnitude that only the unsigned
// type holds.
std::string integerText(long double value)
{
    if (value < 0)
        return "-" + std::to_string(static_cast<unsigned long long>(-value));
    return std::to_string(static_cast<unsigned long long>(value));
}

// A real literal: a point or an exponent always, so that it never reads as an integer.
template <typename Number> std::string realText(Number value)
{
    // The shortest text that reads back as the same Number, so a float 0.1 gives "0.1" and not the
    // longer digits of its double value.
    char text[48];
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    std::string literal = error == std::errc{} ? std::string(text, end) : std::string("0");
    const std::size_t exponent = literal.find('e');
    // The point goes in front of an exponent, not at the end: "1e+20" becomes "1.0e+20", and "5"
    // becomes "5.0".
    if (literal.find('.') == std::string::npos)
        literal.insert(exponent == std::string::npos ? literal.size() : exponent, ".0");
    for (char& c : literal)
        c = c == 'e' ? 'E' : c;
    // The parentheses keep a negative literal valid after an operator, as in "Scaled * (-2.0)".
    return value < 0 ? "(" + literal + ")" : literal;
}

// The value nearest `bound` that the real type holds and that lies within the raw range.
template <typename Number> Number innerBound(long double bound)
{
    // The cast may round outwards, and converting that value back to an integer would overflow.
    // For a signed 32-bit signal, 2147483647 becomes 2147483648 as a float and is stepped back to
    // 2147483520; the low bound -2147483648 is exact and stays.
    Number value = static_cast<Number>(bound);
    if (static_cast<long double>(value) > bound && bound >= 0)
        value = std::nextafter(value, Number(0));
    if (static_cast<long double>(value) < bound && bound < 0)
        value = std::nextafter(value, Number(0));
    return value;
}

// The text shown beside a member: unit, scaled range, position in the frame, scaling, named values
// and multiplexing. It describes the signal, not one placement, since frames with the same message
// share the structure.
std::string memberDescription(const Signal& signal, PlcType type)
{
    std::string text = signal.unit.empty() ? std::string() : "[" + signal.unit + "] ";
    const RawRange raw = rawRange(signal);
    if (isIeee(signal)) {
        text += "IEEE " + std::string(valueTypeName(signal.valueType));
    } else {
        double low = static_cast<double>(raw.low) * signal.factor + signal.offset;
        double high = static_cast<double>(raw.high) * signal.factor + signal.offset;
        // A negative factor turns the range round: raw 0 to 255 with factor -1 gives 0 and -255,
        // printed as -255 to 0.
        if (low > high)
            std::swap(low, high);
        text += shortestDecimal(low) + " to " + shortestDecimal(high);
    }
    text += "; frame bits: start bit " + std::to_string(signal.startBit) + ", " + std::to_string(signal.length) +
            " bit" + (signal.length == 1 ? "" : "s") + ", " + byteOrderName(signal.byteOrder) + ", " +
            valueTypeName(signal.valueType);
    if (isScaled(signal))
        text += ", factor " + shortestDecimal(signal.factor) + ", offset " + shortestDecimal(signal.offset);
    if (!signal.values.empty()) {
        text += "; values:";
        for (std::size_t i = 0; i < signal.values.size(); ++i)
            text += (i ? ", " : " ") + shortestDecimal(signal.values[i].value) + " " + signal.values[i].text;
    }
    if (signal.multiplexor)
        text += "; multiplexor";
    if (signal.multiplexPage)
        text += "; updated only when the multiplexor is " + std::to_string(*signal.multiplexPage);
    if (type == PlcType::Real && realIsInexact(signal))
        text += "; a REAL does not hold every scaled value exactly";
    return text;
}

// --- routines -----------------------------------------------------------

struct RoutineWriter
{
    // The writer only refers to the code and the side, so both must outlive it. The side is also
    // the key that write() compares instances with.
    const SignalCode& code;
    const ProjectSide& side;
    std::string module;
    std::vector<std::string> lines;
    std::string indent;

    bool logix() const { return code.dialect == PlcDialect::Logix; }

    void line(const std::string& text) { lines.push_back(indent + text); }

    // The image byte as the routine addresses it. Directions are the PLC's: a sent image is the
    // module's output data, a received one its input data. The IEC text uses one array name for
    // either side.
    std::string imageByte(int byte) const
    {
        if (logix())
            return module + (side.isSent() ? ":O.Data[" : ":I.Data[") + std::to_string(byte) + "]";
        return "Image[" + std::to_string(byte) + "]";
    }

    // The factor and offset applied to `value`, and undone.
    static std::string scale(const std::string& value, const Signal& signal, bool lreal)
    {
        // Factor 0.1 and offset -40 turn "Scaled" into "Scaled * 0.1 - 40.0". A factor of 1 or an
        // offset of 0 adds no term, and the offset's sign becomes the operator so that its literal
        // stays positive.
        std::string text = value;
        if (signal.factor != 1)
            text += " * " + (lreal ? realText(signal.factor) : realText(static_cast<float>(signal.factor)));
        if (signal.offset != 0) {
            const double magnitude = std::fabs(signal.offset);
            text += (signal.offset < 0 ? " - " : " + ") +
                    (lreal ? realText(magnitude) : realText(static_cast<float>(magnitude)));
        }
        return text;
    }
    static std::string unscale(const std::string& value, const Signal& signal, bool lreal)
    {
        // The reverse order of scale(): the offset comes off first, in parentheses, and then the
        // factor divides, as in "(x + 40.0) / 0.1". The division is why scalingProblem() refuses a
        // factor of 0.
        std::string text = value;
        if (signal.offset != 0) {
            const double magnitude = std::fabs(signal.offset);
            text = "(" + text + (signal.offset < 0 ? " + " : " - ") +
                   (lreal ? realText(magnitude) : realText(static_cast<float>(magnitude))) + ")";
        }
        if (signal.factor != 1)
            text += " / " + (lreal ? realText(signal.factor) : realText(static_cast<float>(signal.factor)));
        return text;
    }

    // Limits a variable in place on one line. The low test is left out when the variable's type
    // cannot go below the limit, as with an unsigned type and a limit of 0.
    void clampLines(const std::string& variable, const std::string& low, const std::string& high, bool lowNeeded)
    {
        if (lowNeeded)
            line("IF " + variable + " > " + high + " THEN " + variable + " := " + high + "; ELSIF " + variable + " < " +
                 low + " THEN " + variable + " := " + low + "; END_IF;");
        else
            line("IF " + variable + " > " + high + " THEN " + variable + " := " + high + "; END_IF;");
    }

    // Keeps a member's value from spilling out of the signal's bits, since encoding would
    // otherwise cut off the high bits and send another number. An IEC UINT for 12 unsigned bits is
    // limited to 4095 with the high test alone; a Logix INT for the same signal can be negative
    // and gets both tests.
    void clampInteger(const std::string& variable, const Signal& signal, PlcType type)
    {
        const RawRange raw = rawRange(signal);
        const RawRange held = typeRange(type);
        // The type cannot leave the raw range, for example a USINT for 8 unsigned bits, so no line
        // is written.
        if (held.low >= raw.low && held.high <= raw.high)
            return;
        clampLines(variable, integerText(raw.low), integerText(raw.high), held.low < raw.low);
    }

    // Runs on the unscaled value before it is converted to an integer. The limits come from
    // innerBound() in the precision of the variable compared, so even the limit itself converts
    // without overflow.
    void clampReal(const std::string& variable, const Signal& signal, bool lreal)
    {
        const RawRange raw = rawRange(signal);
        if (lreal)
            clampLines(variable, realText(innerBound<double>(raw.low)), realText(innerBound<double>(raw.high)), true);
        else
            clampLines(variable, realText(innerBound<float>(raw.low)), realText(innerBound<float>(raw.high)), true);
    }

    // --- Logix ---

    void logixDecode(const PlcInstance& instance, const PlcMember& member, const std::vector<BitRun>& runs)
    {
        // Gathers the bits into Raw, or into the pair RawWide above 32 bits, then extends the
        // sign, converts and scales. Raw bit 40 lands in RawWide[1] at bit 8.
        const Signal& signal = *member.signal;
        const std::string target = instance.name + "." + member.name;
        const bool wide = signal.length > 32;
        // BTD changes only the bits it is told to, so bits left from the previous signal have to
        // be cleared first.
        if (!wide)
            line("Raw := 0;");
        else
            line("RawWide[0] := 0; RawWide[1] := 0;");
        for (const BitRun& run : runs) {
            const std::string raw = wide ? "RawWide[" + std::to_string(run.rawBit / 32) + "]" : std::string("Raw");
            line("BTD(" + imageByte(run.imageByte) + ", " + std::to_string(run.firstBit) + ", " + raw + ", " +
                 std::to_string(run.rawBit % 32) + ", " + std::to_string(run.length) + ");");
        }
        // COP moves the bit pattern unchanged, whereas an assignment from the DINT would convert
        // its integer value to a REAL.
        if (signal.valueType == SignalValueType::Float) {
            if (!isScaled(signal)) {
                line("COP(Raw, " + target + ", 1);");
            } else {
                line("COP(Raw, Scaled, 1);");
                line(target + " := " + scale("Scaled", signal, false) + ";");
            }
            return;
        }
        if (signal.valueType == SignalValueType::Double) {
            if (!isScaled(signal)) {
                line("COP(RawWide[0], " + target + ", 1);");
            } else {
                line("COP(RawWide[0], ScaledWide, 1);");
                line(target + " := " + scale("ScaledWide", signal, true) + ";");
            }
            return;
        }
        const bool isSigned = signal.valueType == SignalValueType::Signed;
        const std::string value = wide ? "Wide" : "Raw";
        if (wide)
            line("COP(RawWide[0], Wide, 1);");
        // Sign extension, skipped when the signal already fills its variable. With 12 bits, a raw
        // 4095 is at least 2048, and OR with -4096 sets the bits above it, giving -1.
        if (isSigned && signal.length < (wide ? 64 : 32)) {
            const long double half = std::ldexp(1.0L, signal.length - 1);
            line("IF " + value + " >= " + integerText(half) + " THEN " + value + " := " + value + " OR (" +
                 integerText(-2 * half) + "); END_IF;");
        }
        // An unsigned 32-bit value reads as negative in the DINT.
        const bool unsignedDint = !wide && !isSigned && signal.length == 32;
        if (member.type == PlcType::Bool) {
            line(target + " := Raw <> 0;");
        } else if (member.type == PlcType::Real) {
            // The integer is converted by assignment to a REAL before scaling, so the factor is
            // applied in floating point.
            line("Scaled := " + value + ";");
            // Raw bits 16#FFFFFFFF read as -1 in the DINT; adding 4294967296 brings back the
            // unsigned value. The unscaled case below does the same in the member, which
            // memberType() makes a LINT for 32 unsigned bits.
            if (unsignedDint)
                line("IF Raw < 0 THEN Scaled := Scaled + 4294967296.0; END_IF;");
            line(target + " := " + scale("Scaled", signal, false) + ";");
        } else {
            line(target + " := " + value + ";");
            if (unsignedDint)
                line("IF Raw < 0 THEN " + target + " := " + target + " + 4294967296; END_IF;");
        }
        // Later signals of the frame test MuxValue, so it is set here from the raw value, before
        // any scaling.
        if (signal.multiplexor)
            line("MuxValue := " + value + ";");
    }

    // The counterpart of logixDecode(): unscales, limits and converts the member into Raw or
    // RawWide, then spreads those bits over the image.
    void logixEncode(const PlcInstance& instance, const PlcMember& member, const std::vector<BitRun>& runs)
    {
        const Signal& signal = *member.signal;
        const std::string source = instance.name + "." + member.name;
        const bool wide = signal.length > 32;
        if (signal.valueType == SignalValueType::Float) {
            if (!isScaled(signal)) {
                line("COP(" + source + ", Raw, 1);");
            } else {
                line("Scaled := " + unscale(source, signal, false) + ";");
                line("COP(Scaled, Raw, 1);");
            }
        } else if (signal.valueType == SignalValueType::Double) {
            if (!isScaled(signal)) {
                // COP counts elements of its destination, so 64 bits take a length of 2 into the
                // DINT pair, while decoding into one LREAL takes 1.
                line("COP(" + source + ", RawWide[0], 2);");
            } else {
                line("ScaledWide := " + unscale(source, signal, true) + ";");
                line("COP(ScaledWide, RawWide[0], 2);");
            }
        } else if (member.type == PlcType::Bool) {
            line("IF " + source + " THEN Raw := 1; ELSE Raw := 0; END_IF;");
        } else if (member.type == PlcType::Real) {
            line("Scaled := " + unscale(source, signal, false) + ";");
            clampReal("Scaled", signal, false);
            // Up to 31 bits, signed or unsigned, fit a DINT. From 32 bits on, an unsigned value
            // can pass 2147483647, so it goes through the LINT, whose low half is then copied to
            // Raw.
            if (signal.length <= 31) {
                line("Raw := Scaled;");
            } else {
                line("Wide := Scaled;");
                line(wide ? "COP(Wide, RawWide[0], 2);" : "COP(Wide, Raw, 1);");
            }
        } else if (member.type == PlcType::Lint) {
            // Not only for signals above 32 bits: 32 unsigned bits also have a LINT member in
            // Logix, but are sent from the single Raw.
            line("Wide := " + source + ";");
            clampInteger("Wide", signal, member.type);
            line(wide ? "COP(Wide, RawWide[0], 2);" : "COP(Wide, Raw, 1);");
        } else {
            line("Raw := " + source + ";");
            clampInteger("Raw", signal, member.type);
        }
        // Taken after the limit was applied, so the pages that follow match the multiplexor value
        // really sent.
        if (signal.multiplexor)
            line("MuxValue := Raw;");
        // The decode's BTD with source and destination exchanged. It writes only this signal's
        // bits, so neighbours that share the image byte keep theirs.
        for (const BitRun& run : runs) {
            const std::string raw = wide ? "RawWide[" + std::to_string(run.rawBit / 32) + "]" : std::string("Raw");
            line("BTD(" + raw + ", " + std::to_string(run.rawBit % 32) + ", " + imageByte(run.imageByte) + ", " +
                 std::to_string(run.firstBit) + ", " + std::to_string(run.length) + ");");
        }
    }

    // --- IEC ---

    static std::string hexText(std::uint64_t value)
    {
        char text[24];
        std::snprintf(text, sizeof text, "16#%llX", static_cast<unsigned long long>(value));
        return text;
    }
    // A mask of the lowest `count` bits. 64 is taken apart because shifting a 64-bit value by its
    // full width is undefined in C++.
    static std::uint64_t lowBits(int count) { return count >= 64 ? ~0ull : (1ull << count) - 1; }

    // Builds the raw value in one LWORD for every length, so no wide case is needed. Each run is
    // shifted down to bit 0, masked, and shifted up to its raw position.
    void iecDecode(const PlcInstance& instance, const PlcMember& member, const std::vector<BitRun>& runs)
    {
        const Signal& signal = *member.signal;
        const std::string target = instance.name + "." + member.name;
        bool first = true;
        for (const BitRun& run : runs) {
            std::string bits = "BYTE_TO_LWORD(" + imageByte(run.imageByte) + ")";
            if (run.firstBit > 0)
                bits = "SHR(" + bits + ", " + std::to_string(run.firstBit) + ")";
            // After the shift, foreign bits remain above the run only when it ends below bit 7.
            // Byte 16#AB with first bit 2 and length 3 gives 16#2A, and the mask 16#7 leaves 2.
            if (run.firstBit + run.length < 8)
                bits = "(" + bits + " AND " + hexText(lowBits(run.length)) + ")";
            if (run.rawBit > 0)
                bits = "SHL(" + bits + ", " + std::to_string(run.rawBit) + ")";
            // The first run assigns instead of using OR, which also clears what the previous
            // signal left in Raw.
            line(first ? "Raw := " + bits + ";" : "Raw := Raw OR " + bits + ";");
            first = false;
        }
        const bool isSigned = signal.valueType == SignalValueType::Signed;
        // Tests the sign bit and fills everything above the signal. For 12 bits the test is 16#800
        // and the fill is 16#FFFFFFFFFFFFF000, so 16#FFF becomes -1 as a LINT.
        if (isSigned && signal.length < 64)
            line("IF (Raw AND " + hexText(1ull << (signal.length - 1)) + ") <> 0 THEN Raw := Raw OR " +
                 hexText(~lowBits(signal.length)) + "; END_IF;");
        const std::string name(plcTypeName(member.type));
        if (signal.valueType == SignalValueType::Float) {
            if (!isScaled(signal)) {
                line(target + " := DWORD_TO_REAL(LWORD_TO_DWORD(Raw));");
            } else {
                // Scaling is done in LREAL and rounded to REAL once at the end, unlike the Logix
                // routine, which scales a REAL member in REAL.
                line("Scaled := REAL_TO_LREAL(DWORD_TO_REAL(LWORD_TO_DWORD(Raw)));");
                line(target + " := LREAL_TO_REAL(" + scale("Scaled", signal, true) + ");");
            }
        } else if (signal.valueType == SignalValueType::Double) {
            if (!isScaled(signal)) {
                line(target + " := LWORD_TO_LREAL(Raw);");
            } else {
                line("Scaled := LWORD_TO_LREAL(Raw);");
                line(target + " := " + scale("Scaled", signal, true) + ";");
            }
        } else if (member.type == PlcType::Bool) {
            line(target + " := Raw <> 0;");
        } else if (member.type == PlcType::Real) {
            // The signedness decides the conversion: 64 unsigned bits with the top one set would
            // come out negative through LINT.
            line(isSigned ? "Scaled := LINT_TO_LREAL(LWORD_TO_LINT(Raw));"
                          : "Scaled := ULINT_TO_LREAL(LWORD_TO_ULINT(Raw));");
            line(target + " := LREAL_TO_REAL(" + scale("Scaled", signal, true) + ");");
        } else if (member.type == PlcType::Lint || member.type == PlcType::Ulint) {
            // These two types are as wide as Raw and take it directly. The narrower ones below go
            // through a 64-bit integer, whose value fits because memberType() chose the type by
            // the signal's length.
            line(target + " := LWORD_TO_" + name + "(Raw);");
        } else if (isSigned) {
            line("Value := LWORD_TO_LINT(Raw);");
            line(target + " := LINT_TO_" + name + "(Value);");
        } else {
            line("Unsigned := LWORD_TO_ULINT(Raw);");
            line(target + " := ULINT_TO_" + name + "(Unsigned);");
        }
        if (signal.multiplexor)
            line("MuxValue := LWORD_TO_LINT(Raw);");
    }

    // The counterpart of iecDecode(): brings the member to a 64-bit raw value, then merges that
    // into the image run by run.
    void iecEncode(const PlcInstance& instance, const PlcMember& member, const std::vector<BitRun>& runs)
    {
        const Signal& signal = *member.signal;
        const std::string source = instance.name + "." + member.name;
        const bool isSigned = signal.valueType == SignalValueType::Signed;
        const std::string name(plcTypeName(member.type));
        if (signal.valueType == SignalValueType::Float) {
            if (!isScaled(signal)) {
                line("Raw := DWORD_TO_LWORD(REAL_TO_DWORD(" + source + "));");
            } else {
                line("Scaled := " + unscale("REAL_TO_LREAL(" + source + ")", signal, true) + ";");
                line("Raw := DWORD_TO_LWORD(REAL_TO_DWORD(LREAL_TO_REAL(Scaled)));");
            }
        } else if (signal.valueType == SignalValueType::Double) {
            if (!isScaled(signal)) {
                line("Raw := LREAL_TO_LWORD(" + source + ");");
            } else {
                line("Scaled := " + unscale(source, signal, true) + ";");
                line("Raw := LREAL_TO_LWORD(Scaled);");
            }
        } else if (member.type == PlcType::Bool) {
            line("IF " + source + " THEN Raw := LWORD#1; ELSE Raw := LWORD#0; END_IF;");
        } else if (member.type == PlcType::Real) {
            line("Scaled := " + unscale("REAL_TO_LREAL(" + source + ")", signal, true) + ";");
            // The limits are doubles, matching the LREAL. For 64 unsigned bits the highest raw
            // value would round up to 18446744073709551616, one too many for a ULINT, and is
            // stepped back to 18446744073709549568.
            clampReal("Scaled", signal, true);
            if (isSigned) {
                line("Value := LREAL_TO_LINT(Scaled);");
                line("Raw := LINT_TO_LWORD(Value);");
            } else {
                line("Unsigned := LREAL_TO_ULINT(Scaled);");
                line("Raw := ULINT_TO_LWORD(Unsigned);");
            }
        } else if (isSigned) {
            line(member.type == PlcType::Lint ? "Value := " + source + ";"
                                              : "Value := " + name + "_TO_LINT(" + source + ");");
            clampInteger("Value", signal, member.type);
            line("Raw := LINT_TO_LWORD(Value);");
        } else {
            line(member.type == PlcType::Ulint ? "Unsigned := " + source + ";"
                                               : "Unsigned := " + name + "_TO_ULINT(" + source + ");");
            clampInteger("Unsigned", signal, member.type);
            line("Raw := ULINT_TO_LWORD(Unsigned);");
        }
        if (signal.multiplexor)
            line("MuxValue := LWORD_TO_LINT(Raw);");
        for (const BitRun& run : runs) {
            std::string bits = run.rawBit > 0 ? "SHR(Raw, " + std::to_string(run.rawBit) + ")" : std::string("Raw");
            // The shift leaves the signal's higher bits in place, and a negative value has ones
            // far above its length, so a run shorter than a byte is masked before it is moved into
            // position.
            if (run.length < 8)
                bits = "(" + bits + " AND " + hexText(lowBits(run.length)) + ")";
            if (run.firstBit > 0)
                bits = "SHL(" + bits + ", " + std::to_string(run.firstBit) + ")";
            const std::string byte = imageByte(run.imageByte);
            if (run.length == 8) {
                line(byte + " := LWORD_TO_BYTE(" + bits + ");");
            } else {
                // Clears only the run's own bits in the image byte. First bit 2 and length 3 give
                // 16#1C, so 16#E3 is kept and the neighbouring signals survive.
                const std::uint64_t keep = 0xFF & ~(lowBits(run.length) << run.firstBit);
                line(byte + " := (" + byte + " AND " + hexText(keep) + ") OR LWORD_TO_BYTE(" + bits + ");");
            }
        }
    }

    // Writes the routine's body for one side: a comment line per instance, then its signals in
    // placed order. buildSignalCode() puts the multiplexor first in that order, so MuxValue is set
    // before a page tests it.
    void write()
    {
        for (const PlcInstance& instance : code.instances) {
            // Compared by address, so `side` has to be the very object the frames' image pointers
            // refer to; an equal copy would match nothing.
            if (instance.side != &side)
                continue;
            const PlcStructure& structure = code.structures[instance.structure];
            line("(* " + instance.name + ": Cob_Id " + cobIdText(instance.id) + (instance.extended ? " 29" : " 11") +
                 " bits, frame row " + std::to_string(instance.row + 1) + ", message " +
                 exportableText(structure.message->name) + " *)");
            for (const PlacedSignal& placed : instance.placed) {
                const PlcMember& member = structure.members[placed.member];
                const std::string saved = indent;
                // A page's signal is touched only while the multiplexor selects it. When decoding,
                // the member otherwise keeps its last value; when encoding, bits shared with other
                // pages are left to the selected one.
                if (member.signal->multiplexPage) {
                    line("IF MuxValue = " + std::to_string(*member.signal->multiplexPage) + " THEN");
                    indent += "    ";
                }
                if (logix())
                    side.isSent() ? logixEncode(instance, member, placed.runs)
                                  : logixDecode(instance, member, placed.runs);
                else
                    side.isSent() ? iecEncode(instance, member, placed.runs) : iecDecode(instance, member, placed.runs);
                indent = saved;
                if (member.signal->multiplexPage)
                    line("END_IF;");
            }
        }
    }
};

} // namespace

// Both dialects share these names. The IEC routines also build conversion functions from them,
// such as "LINT_TO_" with "INT", so the spelling must stay that of the language.
std::string_view plcTypeName(PlcType type)
{
    switch (type) {
    case PlcType::Bool:
        return "BOOL";
    case PlcType::Sint:
        return "SINT";
    case PlcType::Int:
        return "INT";
    case PlcType::Dint:
        return "DINT";
    case PlcType::Lint:
        return "LINT";
    case PlcType::Usint:
        return "USINT";
    case PlcType::Uint:
        return "UINT";
    case PlcType::Udint:
        return "UDINT";
    case PlcType::Ulint:
        return "ULINT";
    case PlcType::Real:
        return "REAL";
    case PlcType::Lreal:
        break;
    }
    return "LREAL";
}

// Gives the reason a signal cannot be scaled, or nothing when it can. memberType() uses it to
// refuse the signal and buildSignalCode() to word the warning.
std::optional<std::string> scalingProblem(const Signal& signal)
{
    if (!isScaled(signal))
        return std::nullopt;
    if (signal.factor == 0)
        return "a factor of 0 leaves no raw value to work back from";
    if (signal.valueType == SignalValueType::Double)
        return std::nullopt; // scaled with LREAL literals
    // Logix scales a REAL member with REAL literals, and the member holds no more than a REAL does.
    const double factor = std::fabs(signal.factor);
    constexpr double RealMax = std::numeric_limits<float>::max();
    // The lower limit is the smallest normal float; a smaller factor would lose precision or
    // become 0 as a REAL literal, and encoding divides by it.
    if (factor < std::numeric_limits<float>::min() || factor > RealMax || std::fabs(signal.offset) > RealMax)
        return "factor " + shortestDecimal(signal.factor) + " and offset " + shortestDecimal(signal.offset) +
               " do not fit a REAL";
    return std::nullopt;
}

// Chooses the member's type, or none when the dialect cannot carry the signal. The routines rely
// on this choice, for instance that a Bool is one unscaled unsigned bit and that a Double has 64
// bits.
std::optional<PlcType> memberType(const Signal& signal, PlcDialect dialect)
{
    const int length = signal.length;
    if (length < 1 || length > 64 || scalingProblem(signal))
        return std::nullopt;
    if (signal.valueType == SignalValueType::Double)
        return length == 64 ? std::optional(PlcType::Lreal) : std::nullopt;
    if (signal.valueType == SignalValueType::Float)
        return length == 32 ? std::optional(PlcType::Real) : std::nullopt;
    const bool isSigned = signal.valueType == SignalValueType::Signed;
    const bool logix = dialect == PlcDialect::Logix;
    // No Logix type holds a 64-bit unsigned raw value on its way to the member.
    if (logix && !isSigned && length == 64)
        return std::nullopt;
    if (isScaled(signal))
        return PlcType::Real;
    if (!isSigned && length == 1)
        return PlcType::Bool;
    if (isSigned || logix) {
        // Logix members here are signed, so an unsigned signal needs one bit more: 8 bits go into
        // an INT, 16 into a DINT and 32 into a LINT.
        const int bits = isSigned ? length : length + 1; // Logix: a sign bit more
        return bits <= 8 ? PlcType::Sint : bits <= 16 ? PlcType::Int : bits <= 32 ? PlcType::Dint : PlcType::Lint;
    }
    return length <= 8 ? PlcType::Usint : length <= 16 ? PlcType::Uint : length <= 32 ? PlcType::Udint : PlcType::Ulint;
}

// Decides whether the member's description warns of rounding. An unscaled Float is its own REAL
// pattern and stays exact; a factor such as 0.1, which a float holds only approximately, settles
// the question at once.
bool realIsInexact(const Signal& signal)
{
    if (signal.valueType == SignalValueType::Float)
        return isScaled(signal);
    const auto floatExact = [](double value) { return static_cast<double>(static_cast<float>(value)) == value; };
    if (!std::isfinite(signal.factor) || !std::isfinite(signal.offset) || !floatExact(signal.factor) ||
        !floatExact(signal.offset))
        return true;
    // Every value is a multiple of the lowest bit of factor and offset; a REAL
    // holds them all when the largest one needs at most 24 bits of that unit.
    const auto lowestBit = [](double value) {
        int exponent = 0;
        const double mantissa = std::frexp(value, &exponent);
        auto bits = static_cast<std::uint64_t>(std::fabs(std::ldexp(mantissa, 53)));
        int zeros = 0;
        while (bits != 0 && (bits & 1) == 0) {
            bits >>= 1;
            ++zeros;
        }
        return exponent - 53 + zeros;
    };
    // The finer of the two units counts. Factor 0.5 with no offset gives -1, so the limit is 2 to
    // the power of 23: 16 unsigned bits reach 32767.5 and are exact, 32 bits reach over two
    // thousand million and are not.
    int unit = lowestBit(signal.factor);
    if (signal.offset != 0)
        unit = std::min(unit, lowestBit(signal.offset));
    const RawRange raw = rawRange(signal);
    const long double largest = std::max(std::fabs(raw.low * static_cast<long double>(signal.factor) + signal.offset),
                                         std::fabs(raw.high * static_cast<long double>(signal.factor) + signal.offset));
    return largest > std::ldexp(1.0L, 24 + unit);
}

// Splits a signal into runs of consecutive bits within one frame byte, from its lowest raw bit
// upwards. An empty result means that some of it lies outside the 8 data bytes; a signal is never
// returned in part.
std::vector<BitRun> signalBitRuns(const Signal& signal)
{
    std::vector<BitRun> runs;
    // The start bit is a bit of the signal in either byte order, so one beyond the data bytes leaves it out
    // before any arithmetic on it can overflow.
    if (signal.length < 1 || signal.length > 64 || signal.startBit < 0 || signal.startBit >= 64)
        return runs;
    // Motorola bits counted from bit 7 of byte 0 downwards, so that a signal's bits are consecutive.
    const auto sequential = [](int position) { return (position / 8) * 8 + 7 - position % 8; };
    for (int bit = 0; bit < signal.length; ++bit) {
        // Intel signals simply count upwards from the start bit, which is their lowest bit.
        int position = signal.startBit + bit;
        if (signal.byteOrder == ByteOrder::Motorola) {
            // For Motorola the start bit is the highest bit, so the lowest lies length - 1 steps
            // further on. Start bit 7 with 16 bits puts raw bit 0 at step 15, which is bit 0 of
            // byte 1, and raw bit 15 back at bit 7 of byte 0. The mapping is its own inverse, so
            // the same function converts back.
            const int step = sequential(signal.startBit) + signal.length - 1 - bit;
            position = sequential(step);
        }
        if (position < 0 || position >= 64)
            return {};
        const int byte = position / 8;
        const int inByte = position % 8;
        // A run also ends at raw bit 32, because the Logix routine keeps the halves in separate
        // DINTs and one BTD cannot span both. With 40 Intel bits from start bit 4, byte 4
        // therefore gives two runs of 4 bits.
        if (!runs.empty() && runs.back().frameByte == byte && runs.back().firstBit + runs.back().length == inByte &&
            bit % 32 != 0) {
            ++runs.back().length;
            continue;
        }
        // The image byte stays 0 until buildSignalCode() looks it up in the frame's mapping.
        runs.push_back({byte, 0, inByte, bit, 1});
    }
    return runs;
}

// Lets a caller tell whether a routine for this side would have anything in it. Sides are compared
// by address, as in RoutineWriter::write().
bool SignalCode::hasSide(const ProjectSide& side) const
{
    return std::ranges::any_of(instances, [&side](const PlcInstance& instance) { return instance.side == &side; });
}

// Works in two passes: first it creates structures and instances frame by frame and records which
// members are placed, then it drops the unplaced ones and corrects the indices. Problems with
// single signals become warnings, so an empty result is possible and is left to the caller.
SignalCode buildSignalCode(const ProjectSignals& project, PlcDialect dialect, std::size_t inputSize,
                           std::size_t outputSize)
{
    SignalCode code;
    code.dialect = dialect;
    code.inputSize = inputSize;
    code.outputSize = outputSize;
    // The names handed out so far, for structures and instances alike. The scratch names go in
    // first, in lower case, so that an instance called "Raw" does not collide with the routine's
    // variable.
    std::set<std::string> taken;
    for (std::string_view scratch : ScratchNames)
        taken.insert(toLowerAscii(std::string(scratch)));

    // Runs parallel to code.structures, as does `used`: one index serves all three until the
    // structures are compacted at the end.
    std::vector<const SignalMessage*> typed; // the message of each structure
    std::vector<std::set<std::size_t>> used; // the members some instance places
    for (const FrameSignals& frame : project.frames) {
        if (!frame.message || frame.message->signalList.empty())
            continue;
        const SignalMessage& message = *frame.message;
        const std::string where = std::string(frame.image->frameFileName) + " row " + std::to_string(frame.row + 1) +
                                  " Cob_Id " + cobIdText(frame.id) + " (" + exportableText(message.name) + ")";
        // Found by address: several frames carrying the same message share one structure, and each
        // gets an instance of its own.
        auto known = std::ranges::find(typed, &message);
        std::size_t structureIndex = static_cast<std::size_t>(known - typed.begin());
        if (known == typed.end()) {
            PlcStructure structure;
            structure.message = &message;
            structure.name = uniqueTagName(message.name, "_T", taken, "Msg_" + cobIdText(message.id).substr(2));
            std::set<std::string> memberNames;
            for (const Signal& signal : message.signalList) {
                // A signal without a type gets no member. The warning is not given here but for
                // each frame below, where the frame's row can be named.
                const auto type = memberType(signal, dialect);
                if (!type)
                    continue;
                structure.members.push_back({uniqueTagName(signal.name, "", memberNames, "Signal"), &signal, *type,
                                             memberDescription(signal, *type)});
            }
            typed.push_back(&message);
            used.emplace_back();
            code.structures.push_back(std::move(structure));
        }
        PlcStructure& structure = code.structures[structureIndex];

        PlcInstance instance;
        instance.name = uniqueTagName(message.name, "", taken, "Msg_" + cobIdText(message.id).substr(2));
        instance.structure = structureIndex;
        instance.side = frame.image;
        instance.row = frame.row;
        instance.id = frame.id;
        instance.extended = frame.extended;
        // The PLC's outputs are the image the converter sends, so that side is measured against
        // outputSize.
        const std::size_t imageSize = frame.image->isSent() ? outputSize : inputSize;

        const Signal* multiplexor = nullptr;
        // Keeps the first signal marked as multiplexor and ignores the mark on later ones.
        for (const Signal& signal : message.signalList)
            multiplexor = signal.multiplexor && !multiplexor ? &signal : multiplexor;
        bool multiplexorPlaced = false;
        // The multiplexor first: the pages depend on it being placed.
        std::vector<const Signal*> order;
        if (multiplexor)
            order.push_back(multiplexor);
        for (const Signal& signal : message.signalList)
            if (&signal != multiplexor)
                order.push_back(&signal);
        for (const Signal* listed : order) {
            const Signal& signal = *listed;
            const std::string what = where + " signal " + exportableText(signal.name);
            auto member =
                std::ranges::find_if(structure.members, [&signal](const PlcMember& m) { return m.signal == &signal; });
            if (member == structure.members.end()) {
                if (auto problem = scalingProblem(signal))
                    code.warnings.push_back(what + ": " + *problem + ": left out");
                else
                    code.warnings.push_back(what + ": no " +
                                            std::string(dialect == PlcDialect::Logix ? "Logix" : "IEC") +
                                            " type holds a " + std::to_string(signal.length) + "-bit " +
                                            valueTypeName(signal.valueType) + " value: left out");
                continue;
            }
            // The runs are copied for each instance because the image bytes they receive depend on
            // the frame's own mapping.
            std::vector<BitRun> runs = signalBitRuns(signal);
            std::string missing = runs.empty() ? "bits beyond data byte 8" : "";
            // Each data byte must be within the frame, mapped, and inside the image. The first
            // failure drops the whole signal, since a value with some of its bits missing would be
            // a wrong number.
            for (BitRun& run : runs) {
                const auto byte = static_cast<std::size_t>(run.frameByte);
                const std::uint16_t position = frame.entry.positions[byte];
                if (!frame.entry.inUse(run.frameByte + 1))
                    missing = "data byte " + std::to_string(run.frameByte + 1) + " beyond the frame's Dimension";
                else if (position == NoImageByte)
                    missing = "data byte " + std::to_string(run.frameByte + 1) + " not mapped";
                else if (position >= imageSize)
                    missing = "data byte " + std::to_string(run.frameByte + 1) + " beyond the " +
                              std::string(frame.image->imageName) + " image of " + std::to_string(imageSize) + " bytes";
                if (!missing.empty())
                    break;
                run.imageByte = position;
            }
            // Without a placed multiplexor MuxValue would never be set for this frame. One above
            // 32 bits does not count either, as the Logix MuxValue is a DINT.
            if (signal.multiplexPage && (!multiplexorPlaced || multiplexor->length > 32))
                missing = "its multiplexor is not placed";
            if (!missing.empty()) {
                code.warnings.push_back(what + ": " + missing + ": left out");
                continue;
            }
            const auto memberIndex = static_cast<std::size_t>(member - structure.members.begin());
            used[structureIndex].insert(memberIndex);
            multiplexorPlaced = multiplexorPlaced || &signal == multiplexor;
            instance.placed.push_back({memberIndex, std::move(runs)});
        }
        // An instance without signals is dropped. Because `used` is filled only together with
        // `placed`, a structure has used members exactly when some kept instance refers to it.
        if (!instance.placed.empty())
            code.instances.push_back(std::move(instance));
    }

    // Members no instance places would only mislead; a structure left without members is no type at all.
    std::vector<std::size_t> renumber(code.structures.size(), code.structures.size());
    std::vector<PlcStructure> kept;
    for (std::size_t s = 0; s < code.structures.size(); ++s) {
        if (used[s].empty())
            continue;
        std::vector<std::size_t> memberIndex(code.structures[s].members.size());
        std::vector<PlcMember> members;
        // Maps old member numbers to new ones. With members 0 and 2 of three in use, 2 becomes 1;
        // the number noted for an unused member is never read, since no instance places it.
        for (std::size_t m = 0; m < code.structures[s].members.size(); ++m) {
            memberIndex[m] = members.size();
            if (used[s].contains(m))
                members.push_back(std::move(code.structures[s].members[m]));
        }
        for (PlcInstance& instance : code.instances) {
            if (instance.structure != s)
                continue;
            for (PlacedSignal& placed : instance.placed)
                placed.member = memberIndex[placed.member];
        }
        code.structures[s].members = std::move(members);
        // Instances keep the old structure number until this table is complete. Entries of dropped
        // structures hold the initial out-of-range value, which no instance looks up.
        renumber[s] = kept.size();
        kept.push_back(std::move(code.structures[s]));
    }
    for (PlcInstance& instance : code.instances)
        instance.structure = renumber[instance.structure];
    code.structures = std::move(kept);
    return code;
}

// Returns the body lines only; the variables they use are those of scratchVariables(). A side
// without instances gives an empty list.
std::vector<std::string> signalRoutine(const SignalCode& code, const ProjectSide& side, const std::string& module)
{
    RoutineWriter writer{code, side, module, {}, {}};
    writer.write();
    // The explicit move avoids a copy, since returning a member of a local object would not move
    // it by itself.
    return std::move(writer.lines);
}

// The declarations the routines need, with names and types exactly as RoutineWriter uses them, so
// a change in one place needs the other. The last value is an array length, 0 for a single
// variable: RawWide holds a 64-bit value as two DINTs.
std::vector<ScratchVariable> scratchVariables(PlcDialect dialect)
{
    if (dialect == PlcDialect::Logix)
        return {{"Raw", "DINT", 0},    {"RawWide", "DINT", 2},     {"Wide", "LINT", 0},
                {"Scaled", "REAL", 0}, {"ScaledWide", "LREAL", 0}, {"MuxValue", "DINT", 0}};
    return {{"Raw", "LWORD", 0},
            {"Scaled", "LREAL", 0},
            {"Value", "LINT", 0},
            {"Unsigned", "ULINT", 0},
            {"MuxValue", "LINT", 0}};
}

} // namespace velmira
