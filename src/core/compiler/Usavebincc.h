// The image compiler: turns the five documents of the current project into the
// parameter block (bank1.bin) and the frame tables image (bank2.bin) and writes
// both into the project's bin folder.
//
// One Usavebincc lives for the whole run and owns the buffers of the last
// compile; every compile rebuilds them from the documents on disk. The project
// folder is the workspace's ProjectDir at the moment of each call (the
// workspace is borrowed and must outlive the compiler).
//
// Errors are returned, never thrown. A compile error names the document, the
// 1-based row and the attribute or element with the offending text; after it
// Write_Images refuses to write until a compile succeeds. Write_Images writes
// both images or neither and names the file it could not write.
#pragma once

#include "core/base/Comon.h"
#include "core/base/Error.h"
#include "core/compiler/ImageLayout.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace velmira {

class Usavebincc
{
public:
    explicit Usavebincc(const Workspace& workspace);

    // Compile_Frames, then Compile_Param_Block with the number of records it built.
    Status Compile_Project();

    // Writes bin/bank1.bin and bin/bank2.bin of the last successful compile,
    // creating the bin folder when it is missing.
    Status Write_Images();

    // Compile_Project and Write_Images while holding the lock of the bin
    // folder (of the project folder while there is no bin), so a second
    // program compiling into the same images waits for this one; after a
    // bounded wait it fails with "FOLDER is being written by another program".
    Status compileAndWrite();

    // Builds FrameTable, Bank2Image and Bank2Length from the four frame
    // documents; returns the number of records (received first, then sent).
    Result<std::int32_t> Compile_Frames();

    // Rebuilds ParamBlock from pargen.xml and the frame count, then seals it into Bank1Image.
    Status Compile_Param_Block(std::int32_t frameCount);

    // Every field of ParamBlock to its default; FrameCount and Checksum 0.
    void Default_Param_Block();

    // Stores the checksum into ParamBlock and copies the 2048 bytes into the
    // buffer from `position` on; returns position + 2048. A range that does not
    // fit the buffer is refused and the buffer left untouched.
    Result<std::int32_t> Seal_Param_Block(std::int32_t position, std::span<std::uint8_t> buffer);

    const TParamBlock& ParamBlock() const { return m_ParamBlock; }
    const std::array<std::uint8_t, ParamBlockSize>& Bank1Image() const { return m_Bank1Image; }
    // All entries of the table; the first receivedCount() + sentCount() are in use.
    std::span<const TFrameRecord> FrameTable() const { return m_FrameTable; }
    // The bytes of the frame tables image in use.
    std::span<const std::uint8_t> Bank2Image() const { return {m_Bank2Image.data(), m_Bank2Length}; }
    std::uint32_t Bank2Length() const { return m_Bank2Length; }

    // Frames of the last compile taken from Receive_Frame.xml and Send_Frame.xml.
    std::int32_t receivedCount() const { return m_received; }
    std::int32_t sentCount() const { return m_sent; }

    // True after a Compile_Project that succeeded, until the next one starts.
    bool hasImages() const { return m_hasImages; }

private:
    // Takes the images' lock, compiles when asked, and writes.
    Status underImagesLock(bool compileFirst);
    Status writeImagesLocked();

    const Workspace& m_workspace;

    TParamBlock m_ParamBlock;
    std::array<std::uint8_t, ParamBlockSize> m_Bank1Image{};
    std::vector<TFrameRecord> m_FrameTable;
    std::vector<std::uint8_t> m_Bank2Image;
    std::uint32_t m_Bank2Length = 0;

    std::int32_t m_received = 0;
    std::int32_t m_sent = 0;
    bool m_hasImages = false;
};

} // namespace velmira
