// compile over a project whose five documents are cut from one input.
// A compile either fails with a message naming one of the documents, or gives
// a sealed 2048-byte parameter block whose checksum verifies, whose fixed
// fields hold their fixed values and whose frame count matches a frame image
// of exactly 32 bytes per record; the same documents always give the same
// images, whatever was compiled before.
#include "FuzzSupport.h"
#include "core/compiler/ImageCompiler.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

using velmira::fuzz::require;

// The order is the order of the parts in the input: part i is stored under name i. The same names
// are the prefixes accepted in a compile error.
constexpr std::array<std::string_view, 5> Documents{"Receive_Frame.xml", "Receive_Info.xml", "Send_Frame.xml",
                                                    "Send_Info.xml", "pargen.xml"};

// Builds the value byte by byte, so neither the alignment of the pointer nor the byte order of the
// host matters. Each byte is widened before its shift, which keeps the top byte out of a signed
// int's sign bit. Bytes 80 25 00 00 (hex) give 0x2580, which is 9600.
std::uint32_t little32(const std::uint8_t* bytes)
{
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

std::uint16_t little16(const std::uint8_t* bytes)
{
    return std::uint16_t(bytes[0] | bytes[1] << 8);
}

bool allZero(const std::uint8_t* bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (bytes[i] != 0)
            return false;
    }
    return true;
}

// The block must have all 0x800 bytes readable: no length is passed, and the checksum is read from
// the last four, at 0x7FC.
void checkBank1(const std::uint8_t* block, std::uint32_t frameCount)
{
    std::uint32_t sum = 0;
    // The sum stops at 0x7FC because the checksum cannot cover itself. At most 2044 * 255 = 521220
    // is reached, so the 32-bit sum never wraps.
    for (std::size_t i = 0; i < 0x7FC; ++i)
        sum += block[i];
    require(little32(block + 0x7FC) == sum, "the checksum is the sum of the bytes before it");
    require(little32(block + 0x070) == frameCount, "the block carries the frame count");
    require(little32(block + 0x00C) == 9600 && little32(block + 0x03C) == 9600, "the 9600 values are fixed");
    require(little16(block + 0x034) == 10000, "the 10000 value is fixed");
    require(little16(block + 0x036) == 44818 && little16(block + 0x038) == 44818, "the port numbers are fixed");
    require(block[0x060] == 128, "the byte at 0x060 is fixed");
    const std::uint32_t rate = little32(block);
    require(std::ranges::any_of(velmira::CanBitRates,
                                [rate](const velmira::CanBitRate& listed) { return listed.bitsPerSecond == rate; }),
            "the bit rate is one of the list", std::to_string(rate));
    struct Area
    {
        std::size_t offset;
        std::size_t size;
    };
    // Each area ends where a field begins: 0x040 plus 32 is 0x060, the fixed byte, and 0x1B8 plus
    // 1604 is 0x7FC, the checksum. Changing the layout means changing these pairs too. A failure
    // prints the offset in decimal, so 440 means 0x1B8.
    for (Area area : {Area{0x004, 8}, Area{0x010, 24}, Area{0x03A, 2}, Area{0x040, 32}, Area{0x061, 15},
                      Area{0x07C, 312}, Area{0x1B8, 1604}})
        require(allZero(block + area.offset, area.size), "reserved areas are zero", std::to_string(area.offset));
}

// The caller must already have checked that the image is a whole number of records, since the
// division would silently drop a shorter tail.
void checkBank2(std::span<const std::uint8_t> image, std::int32_t received)
{
    for (std::size_t k = 0; k < image.size() / 32; ++k) {
        const std::uint8_t* record = image.data() + 32 * k;
        const std::string which = "record " + std::to_string(k);
        require(record[12] == 0 && record[15] == 0, "reserved record bytes are zero", which);
        // The direction follows from the position alone: with 3 received frames, records 0 to 2
        // must hold 0 in byte 13 and all later ones 1.
        const bool sent = k >= static_cast<std::size_t>(received);
        require(record[13] == (sent ? 1 : 0), "received frames come first, then sent ones", which);
        // The word at offset 4 belongs to sent frames and the word at offset 8 to received ones,
        // so the word of the other direction must be zero.
        require(sent ? little32(record + 8) == 0 : little32(record + 4) == 0,
                "a frame has only the time of its direction", which);
        // Slots are 16 bits wide, start at offset 16 and are counted from 1. A dimension of 6
        // checks slots 7 and 8, at offsets 28 and 30; a dimension of 8 checks none.
        for (unsigned n = record[14] + 1u; n <= 8; ++n)
            require(little16(record + 16 + 2 * (n - 1)) == 0xFFFF, "bytes beyond the dimension are none", which);
    }
}

struct Images
{
    std::vector<std::uint8_t> bank1;
    std::vector<std::uint8_t> bank2;
};

// Takes copies, so that the images of one compile can still be compared after the same compiler
// has run again.
Images imagesOf(const velmira::ImageCompiler& compiler)
{
    return {{compiler.bank1Image().begin(), compiler.bank1Image().end()},
            {compiler.bank2Image().begin(), compiler.bank2Image().end()}};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto parts = velmira::fuzz::splitInput(velmira::fuzz::asText(data, size), Documents.size());
    const auto& scratch = velmira::fuzz::ScratchFolder::instance();
    // Every name is handled for every input: an absent part removes its file, so no document of an
    // earlier input stays in the folder.
    for (std::size_t i = 0; i < Documents.size(); ++i)
        scratch.place(Documents[i], parts[i]);

    static velmira::Workspace workspace;
    workspace.projectDir = scratch.path().string();
    workspace.setDocumentPaths();

    // One compiler lives across inputs, as in the program; a fresh one must agree with it.
    static velmira::ImageCompiler longLived(workspace);
    velmira::ImageCompiler fresh(workspace);
    // Runs with whatever earlier inputs left in this compiler, but its result is judged only after
    // the fresh compiler has set the expected outcome.
    auto longLivedStatus = longLived.compile();

    auto status = fresh.compile();
    if (!status) {
        const std::string& message = status.error().message();
        bool namesDocument = false;
        for (std::string_view name : Documents)
            namesDocument = namesDocument || message.starts_with(std::string(name) + ":");
        require(namesDocument, "a compile error names its document", message);
        require(!fresh.hasImages(), "a failed compile leaves nothing to write");
        // The error is read only once the long-lived compile is known to have failed, and both
        // messages must match in full.
        require(!longLivedStatus && longLivedStatus.error().message() == message,
                "an earlier compile does not change the outcome", message);
        return 0;
    }
    require(fresh.hasImages(), "a successful compile has images to write");

    const std::uint32_t frameCount = little32(fresh.bank1Image().data() + 0x070);
    require(frameCount <= velmira::FrameTableCapacity, "no more records than the table holds",
            std::to_string(frameCount));
    // The count read from the block is the yardstick here: 3 frames require 96 bytes, both as the
    // reported length and as the actual size. Checking the records below relies on this.
    require(fresh.bank2Length() == 32 * frameCount && fresh.bank2Image().size() == fresh.bank2Length(),
            "the frame image holds 32 bytes per counted record",
            std::to_string(fresh.bank2Length()) + " bytes for " + std::to_string(frameCount) + " records");
    require(static_cast<std::uint32_t>(fresh.receivedCount() + fresh.sentCount()) == frameCount,
            "received and sent frames add up to the count");
    checkBank1(fresh.bank1Image().data(), frameCount);
    checkBank2(fresh.bank2Image(), fresh.receivedCount());

    // Must be taken before the second compile of the same object further down, or the comparison
    // would have nothing earlier to compare with.
    Images first = imagesOf(fresh);
    require(longLivedStatus.has_value(), "an earlier compile does not make this one fail");
    Images earlier = imagesOf(longLived);
    require(first.bank1 == earlier.bank1 && first.bank2 == earlier.bank2,
            "an earlier compile leaves nothing behind in the images");
    require(fresh.compile().has_value(), "a compile that succeeded succeeds again");
    Images second = imagesOf(fresh);
    require(first.bank1 == second.bank1 && first.bank2 == second.bank2, "compiling twice gives the same images");
    return 0;
}
