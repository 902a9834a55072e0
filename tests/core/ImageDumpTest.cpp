/*
 * Checks that describeImage refuses a byte count that does not suit the image kind: in both
 * formats the listing stays empty and the problem text gives the actual and the required size.
 */
#include "core/compiler/ImageDump.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velmira {
namespace {

// The description refuses bytes that do not fit the kind it is asked for, rather than decoding past them.
TEST(ImageDump, BytesThatDoNotFitTheKindAreRefused)
{
    const struct
    {
        const char* name;
        ImageKind kind;
        // 33 bytes are one 32-byte record and a single byte left over; the parameter block has one
        // fixed size, so 0 and 100 both miss it.
        std::size_t size;
        const char* problem;
    } cases[] = {
        {"short parameter block", ImageKind::ParameterBlock, 100,
         "bank1.bin: wrong size for a parameter block: 100 bytes instead of 2048"},
        {"empty parameter block", ImageKind::ParameterBlock, 0,
         "bank1.bin: wrong size for a parameter block: 0 bytes instead of 2048"},
        {"part of a record", ImageKind::FrameRecords, 33,
         "bank1.bin: wrong size for a frame tables image: 33 bytes is not a whole number of 32-byte records up to "
         "1024"},
    };
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> bytes(c.size, 0xFF);
        for (const auto format : {DumpFormat::Text, DumpFormat::Json}) {
            const ImageDescription description = describeImage("bank1.bin", c.kind, bytes, format);
            EXPECT_EQ(description.listing, "") << c.name;
            // A missing problem shows up as "(none)" in the comparison instead of throwing.
            EXPECT_EQ(description.problem.value_or("(none)"), c.problem) << c.name;
        }
    }
}

} // namespace
} // namespace velmira
