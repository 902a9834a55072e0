// The member types the PLC code gives signals in the two dialects, and when a
// REAL is said not to hold every scaled value. Whether the generated routines
// decode and encode right is run on random frames by tools/check_plc_code.py.
#include "core/plc/SignalCode.h"

#include <gtest/gtest.h>

namespace {

using velmira::memberType;
using velmira::PlcDialect;
using velmira::PlcType;
using velmira::Signal;
using velmira::SignalValueType;

// The default factor 1 and offset 0 mean an unscaled signal, for which an integer member type is
// possible. The start bit and byte order keep their defaults, as the tests here vary only length,
// value type and scaling.
Signal signalOf(int length, SignalValueType type, double factor = 1, double offset = 0)
{
    Signal signal;
    signal.name = "S";
    signal.length = length;
    signal.valueType = type;
    signal.factor = factor;
    signal.offset = offset;
    return signal;
}

// The same signal is asked for in both dialects, because the answer differs wherever an unsigned
// range needs the top bit of a type.
TEST(PlcMemberType, HoldsTheRawRangeInEachDialect)
{
    using enum SignalValueType;
    struct Case
    {
        const char* name;
        Signal signal;
        // std::nullopt in either column means that the signal gets no member type in that dialect.
        std::optional<PlcType> logix;
        std::optional<PlcType> iec;
    };
    // Logix is given signed integers here, so an unsigned signal that fills a type moves up one:
    // 16 bits reach 65535, above the 32767 of an INT, and take a DINT. At 64 bits no larger type
    // is left, while IEC still has ULINT. A signed single bit holds -1 or 0, so it is a SINT and
    // not a BOOL. Any factor other than 1 or offset other than 0 turns an integer signal into a
    // REAL, even at one bit.
    const Case cases[] = {
        {"1-bit unsigned", signalOf(1, Unsigned), PlcType::Bool, PlcType::Bool},
        {"1-bit signed", signalOf(1, Signed), PlcType::Sint, PlcType::Sint},
        {"7-bit unsigned", signalOf(7, Unsigned), PlcType::Sint, PlcType::Usint},
        // 0xC8 is 200, which a Logix SINT cannot hold.
        {"8-bit unsigned", signalOf(8, Unsigned), PlcType::Int, PlcType::Usint},
        {"8-bit signed", signalOf(8, Signed), PlcType::Sint, PlcType::Sint},
        {"16-bit unsigned", signalOf(16, Unsigned), PlcType::Dint, PlcType::Uint},
        {"10-bit signed", signalOf(10, Signed), PlcType::Int, PlcType::Int},
        {"32-bit unsigned", signalOf(32, Unsigned), PlcType::Lint, PlcType::Udint},
        {"32-bit signed", signalOf(32, Signed), PlcType::Dint, PlcType::Dint},
        {"40-bit unsigned", signalOf(40, Unsigned), PlcType::Lint, PlcType::Ulint},
        {"64-bit unsigned", signalOf(64, Unsigned), std::nullopt, PlcType::Ulint},
        {"64-bit signed", signalOf(64, Signed), PlcType::Lint, PlcType::Lint},
        {"scaled", signalOf(8, Unsigned, 0.5), PlcType::Real, PlcType::Real},
        {"offset only", signalOf(8, Unsigned, 1, -40), PlcType::Real, PlcType::Real},
        {"1-bit scaled", signalOf(1, Unsigned, 2), PlcType::Real, PlcType::Real},
        {"float", signalOf(32, Float), PlcType::Real, PlcType::Real},
        {"double", signalOf(64, Double), PlcType::Lreal, PlcType::Lreal},
        {"scaled double", signalOf(64, Double, 0.1), PlcType::Lreal, PlcType::Lreal},
        {"float of 16 bits", signalOf(16, Float), std::nullopt, std::nullopt},
        {"no length", signalOf(0, Unsigned), std::nullopt, std::nullopt},
        {"65 bits", signalOf(65, Signed), std::nullopt, std::nullopt},
        // Scalings the routines cannot carry: dividing by 0 to send, REAL literals of infinity or 0.
        {"factor 0", signalOf(8, Unsigned, 0, 5), std::nullopt, std::nullopt},
        {"double of factor 0", signalOf(64, Double, 0), std::nullopt, std::nullopt},
        {"factor beyond a REAL", signalOf(12, Signed, 1e300), std::nullopt, std::nullopt},
        {"factor below a REAL", signalOf(16, Unsigned, 1e-50), std::nullopt, std::nullopt},
        {"offset beyond a REAL", signalOf(8, Unsigned, 1, -1e39), std::nullopt, std::nullopt},
        {"scaled float beyond a REAL", signalOf(32, Float, 1e40), std::nullopt, std::nullopt},
        {"double beyond a REAL", signalOf(64, Double, 1e300, 1e-60), PlcType::Lreal, PlcType::Lreal},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(memberType(c.signal, PlcDialect::Logix), c.logix) << c.name;
        EXPECT_EQ(memberType(c.signal, PlcDialect::Iec), c.iec) << c.name;
    }
}

// A REAL has 24 significant bits, so the question is whether every scaled value fits in them.
TEST(PlcMemberType, SaysWhereARealIsInexact)
{
    using enum SignalValueType;
    struct Case
    {
        const char* name;
        Signal signal;
        bool inexact;
    };
    // The limit is the number of steps, not the size of the value. A half is exact in binary, so
    // 24 bits of halves fit, but 25 bits reach 33554431 halves, which needs 25 significant bits. A
    // tenth has no finite binary form and is inexact at any length, as a factor or as an offset.
    // The offset -8388608 moves 24 unsigned bits to -8388608..8388607, which still fits. A plain
    // float is copied and stays exact; a scaled one is reported inexact even for a factor of 2.
    const Case cases[] = {
        {"halves of 16 bits", signalOf(16, Unsigned, 0.5), false},
        {"halves of 24 bits", signalOf(24, Signed, 0.5, -100), false},
        {"halves of 25 bits", signalOf(25, Unsigned, 0.5), true},
        {"integers of 24 bits with an offset", signalOf(24, Unsigned, 1, -8388608), false},
        {"a tenth", signalOf(8, Unsigned, 0.1), true},
        {"an offset of a tenth", signalOf(8, Unsigned, 2, 0.1), true},
        {"float", signalOf(32, Float), false},
        {"scaled float", signalOf(32, Float, 2), true},
        {"32-bit integers", signalOf(32, Unsigned, 2), true},
    };
    // realIsInexact takes no dialect, so one expectation serves for both.
    for (const Case& c : cases)
        EXPECT_EQ(velmira::realIsInexact(c.signal), c.inexact) << c.name;
}

} // namespace
