// The image compiler: turns the five documents of the current project into the
// parameter block (bank1.bin) and the frame tables image (bank2.bin) and writes
// both into the project's bin folder.
//
// One ImageCompiler lives for the whole run and owns the buffers of the last
// compile; every compile rebuilds them from the documents on disk. The project
// folder is the workspace's projectDir at the moment of each call (the
// workspace is borrowed and must outlive the compiler).
//
// Errors are returned, never thrown. A compile error names the document, the
// 1-based row and the attribute or element with the offending text; after it
// writeImages refuses to write until a compile succeeds. writeImages writes
// both images or neither and names the file it could not write.
#pragma once

#include "core/base/Error.h"
#include "core/base/Workspace.h"
#include "core/compiler/ImageLayout.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace velmira {

class ImageCompiler
{
public:
    explicit ImageCompiler(const Workspace& workspace);

    // Finishes a save of the documents that a crash interrupted (so frames and
    // maps are from one save), then compileFrames, then compileParameterBlock
    // with the number of records it built.
    Status compile();

    // Writes bin/bank1.bin and bin/bank2.bin of the last successful compile,
    // creating the bin folder when it is missing.
    Status writeImages();

    // compile and writeImages while holding the lock of the bin
    // folder (of the project folder while there is no bin), so a second
    // program compiling into the same images waits for this one; after a
    // bounded wait it fails with "FOLDER is being written by another program".
    Status compileAndWrite();

    // Builds the frame records, bank2Image and bank2Length from the four frame
    // documents; returns the number of records (received first, then sent).
    Result<std::int32_t> compileFrames();

    // Rebuilds ParamBlock from pargen.xml and the frame count, then seals it into bank1Image.
    Status compileParameterBlock(std::int32_t frameCount);

    // Every field of ParamBlock to what a project without pargen.xml gives the
    // device (BuiltInDeviceSettings and the fixed values); FrameCount and Checksum 0.
    void resetParameterBlock();

    // Stores the checksum into ParamBlock and copies the 2048 bytes into the
    // buffer from `position` on; returns position + 2048. A range that does not
    // fit the buffer is refused and the buffer left untouched.
    Result<std::int32_t> sealParameterBlock(std::int32_t position, std::span<std::uint8_t> buffer);

    const ParameterBlock& parameterBlock() const { return m_parameterBlock; }
    const std::array<std::uint8_t, ParamBlockSize>& bank1Image() const { return m_bank1Image; }
    // All entries of the table; the first receivedCount() + sentCount() are in use.
    std::span<const FrameRecord> frameRecords() const { return m_frameRecords; }
    // The bytes of the frame tables image in use.
    std::span<const std::uint8_t> bank2Image() const { return {m_bank2Image.data(), m_bank2Length}; }
    std::uint32_t bank2Length() const { return m_bank2Length; }

    // Frames of the last compile taken from Receive_Frame.xml and Send_Frame.xml.
    std::int32_t receivedCount() const { return m_received; }
    std::int32_t sentCount() const { return m_sent; }

    // True after a compile that succeeded, until the next one starts.
    bool hasImages() const { return m_hasImages; }

private:
    // compile() without finishing interrupted saves.
    Status compileDocuments();
    // Takes the images' lock, compiles when asked, and writes.
    Status underImagesLock(bool compileFirst);
    Status writeImagesLocked();

    const Workspace& m_workspace;

    ParameterBlock m_parameterBlock;
    std::array<std::uint8_t, ParamBlockSize> m_bank1Image{};
    std::vector<FrameRecord> m_frameRecords;
    std::vector<std::uint8_t> m_bank2Image;
    std::uint32_t m_bank2Length = 0;

    std::int32_t m_received = 0;
    std::int32_t m_sent = 0;
    bool m_hasImages = false;
};

} // namespace velmira
