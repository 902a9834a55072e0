// Saves killed at random moments: a child process saves a frame document and
// writes the images of it again and again until it is killed with SIGKILL.
// Every document must then be a whole one, and bank1.bin and bank2.bin a
// matching pair of one compile, once the interrupted save is completed.
#include "CoreTestSupport.h"
#include "StorageFaults.h"
#include "core/base/AtomicFile.h"
#include "core/base/Workspace.h"
#include "core/compiler/ImageCompiler.h"
#include "core/documents/FrameMapLink.h"
#include "core/documents/ProjectCheck.h"
#include "core/documents/XmlDocument.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace velmira {
namespace {

namespace fs = std::filesystem;

using test::readFile;
using test::TempFolder;

std::uint32_t little32(const std::string& bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= std::uint32_t(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
    return value;
}

// Generation g has g % 7 frames, each with Cob_Id g, so every file tells which save wrote it.
std::size_t framesOf(std::uint32_t generation)
{
    return generation % 7;
}

std::string frameDocument(std::uint32_t generation)
{
    std::vector<RowAttributes> rows;
    for (std::size_t k = 0; k < framesOf(generation); ++k) {
        rows.push_back({{"Cob_Id", std::to_string(generation)},
                        {"Type", "2.0B (29 bits)"},
                        {"Dimension", "8"},
                        {"Send_Type", "On Timer"},
                        {"Timer_Send", "100"},
                        {"Mnemonic", std::string(200, 'm')}});
    }
    return renderRowDocument("EtherNetIP_to_Send_CAN", "Send_Frames", rows);
}

// Runs until killed: save the document of the next generation, compile, write the
// images. With `crashBetweenRenames` the process instead ends right after the
// first image is renamed into place, the worst moment for the pair.
[[noreturn]] void saveForever(const Workspace& workspace, std::uint32_t generation, bool crashBetweenRenames)
{
    if (crashBetweenRenames)
        setCrashAfterRenames(1);
    ImageCompiler compiler(workspace);
    while (true) {
        ++generation;
        if (!saveFileAtomically(workspace.sentFramesPath, frameDocument(generation)) || !compiler.compile() ||
            !compiler.writeImages())
            ::_exit(3);
    }
}

// The generation a frame document was written by, or nothing when it is not a whole one.
std::optional<std::uint32_t> documentGeneration(const std::string& bytes)
{
    auto document = parseDocument(bytes, "Send_Frame.xml");
    if (!document)
        return std::nullopt;
    auto rows = childElements(childElement(documentRoot(**document), "Send_Frames"));
    if (rows.empty())
        return std::nullopt; // generations with no rows are told apart by the images only
    const auto generation = static_cast<std::uint32_t>(std::stoul(attributeText(rows[0], "Cob_Id").value_or("0")));
    if (bytes != frameDocument(generation))
        return std::nullopt;
    return generation;
}

struct PairReading
{
    bool whole = false;    // bank1 complete and sealed, bank2 a whole number of records
    bool matching = false; // the count in bank1 is the number of records in bank2, all of one generation
    std::string detail;
};

PairReading readPair(const fs::path& bin)
{
    PairReading reading;
    const std::string bank1 = readFile(bin / "bank1.bin");
    const std::string bank2 = readFile(bin / "bank2.bin");
    if (bank1.size() != 2048) {
        reading.detail = "bank1.bin has " + std::to_string(bank1.size()) + " bytes";
        return reading;
    }
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < 0x7FC; ++i)
        sum += static_cast<unsigned char>(bank1[i]);
    if (sum != little32(bank1, 0x7FC) || bank2.size() % 32 != 0) {
        reading.detail = "bank1.bin checksum or bank2.bin length broken";
        return reading;
    }
    reading.whole = true;
    const std::uint32_t count = little32(bank1, 0x70);
    if (bank2.size() != 32u * count) {
        reading.detail =
            "FrameCount " + std::to_string(count) + " but bank2.bin has " + std::to_string(bank2.size()) + " bytes";
        return reading;
    }
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint32_t generation = little32(bank2, 32 * k) & 0x7FFFFFFFu;
        if (framesOf(generation) != count) {
            reading.detail = "record " + std::to_string(k) + " is of a save with another frame count";
            return reading;
        }
    }
    reading.matching = true;
    return reading;
}

TEST(CrashSafety, KilledSavesLeaveWholeDocumentsAndMatchingImages)
{
    TempFolder folder;
    Workspace workspace;
    workspace.projectDir = folder.path().string();
    workspace.setDocumentPaths();
    fs::create_directory(folder.path() / "bin");
    {
        ImageCompiler compiler(workspace);
        ASSERT_TRUE(saveFileAtomically(workspace.sentFramesPath, frameDocument(1)));
        ASSERT_TRUE(compiler.compile());
        ASSERT_TRUE(compiler.writeImages());
    }

    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> delayMicroseconds(0, 20000);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    int kills = 0;
    int tornDocuments = 0;
    int tornImages = 0;
    int mismatchedBeforeRecovery = 0;
    int mismatchedAfterRecovery = 0;
    std::uint32_t generation = 1;
    while (std::chrono::steady_clock::now() < deadline) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        const bool crashBetweenRenames = kills % 4 == 3;
        if (child == 0)
            saveForever(workspace, generation * 1000, crashBetweenRenames);
        if (!crashBetweenRenames) {
            std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
            ::kill(child, SIGKILL);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        if (crashBetweenRenames) {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 86) << "the child did not crash between renames";
        } else {
            ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped by itself with " << WEXITSTATUS(status);
        }
        ++kills;
        ++generation;

        const std::string document = readFile(workspace.sentFramesPath);
        auto parsed = parseDocument(document, "Send_Frame.xml");
        if (!parsed || (documentGeneration(document) == std::nullopt &&
                        !childElements(childElement(documentRoot(**parsed), "Send_Frames")).empty()))
            ++tornDocuments;

        const PairReading before = readPair(folder.path() / "bin");
        if (!before.whole)
            ++tornImages;
        if (!before.matching)
            ++mismatchedBeforeRecovery;
        // What the next writeImages does first.
        ASSERT_TRUE(completeInterruptedSave(folder.path() / "bin" / "bank1.bin"));
        const PairReading after = readPair(folder.path() / "bin");
        if (!after.matching) {
            ++mismatchedAfterRecovery;
            ADD_FAILURE() << "kill " << kills << ": " << after.detail;
        }
    }

    // A kill leaves temporaries behind; the next saves of the same files remove them.
    {
        ImageCompiler compiler(workspace);
        ASSERT_TRUE(saveFileAtomically(workspace.sentFramesPath, frameDocument(generation * 1000)));
        ASSERT_TRUE(compiler.compile());
        ASSERT_TRUE(compiler.writeImages());
    }
    for (const fs::path& place : {folder.path(), folder.path() / "bin"}) {
        for (const auto& entry : fs::directory_iterator(place)) {
            const std::string name = entry.path().filename().string();
            EXPECT_FALSE(name.starts_with(".")) << name << " left in " << place;
        }
    }
    EXPECT_EQ(tornDocuments, 0);
    EXPECT_EQ(tornImages, 0);
    EXPECT_EQ(mismatchedAfterRecovery, 0);
    EXPECT_GT(kills, 20) << "too few kills to mean anything";
    EXPECT_GT(mismatchedBeforeRecovery, 0) << "no crash between the renames was seen: the recovery went untested";
    RecordProperty("kills", kills);
    RecordProperty("mismatched_before_recovery", mismatchedBeforeRecovery);
    std::cout << kills << " kills, " << tornDocuments << " torn documents, " << tornImages << " torn images, "
              << mismatchedBeforeRecovery << " mismatched pairs completed by the recovery\n";
}

// A frame-table save is a pair: frames and map. After a crash between their renames the frames are new and
// the map old; the next compile finishes that save before it reads them, so no frame gets another's bytes.
TEST(CrashSafety, ACompileFinishesAnInterruptedPairSaveFirst)
{
    TempFolder folder;
    Workspace workspace;
    workspace.projectDir = folder.path().string();
    workspace.setDocumentPaths();
    std::vector<RowAttributes> frames;
    std::vector<RowAttributes> map;
    for (int k = 1; k <= 3; ++k) {
        frames.push_back({{"Cob_Id", std::to_string(k)},
                          {"Type", "2.0A (11 bits)"},
                          {"Dimension", "1"},
                          {"Send_Type", "On Timer"},
                          {"Timer_Send", "100"},
                          {"Mnemonic", "F" + std::to_string(k)}});
        map.push_back({{"B1", std::to_string(10 * k)}});
        for (int n = 2; n <= 8; ++n)
            map.back().emplace_back("B" + std::to_string(n), "65535");
    }
    ASSERT_TRUE(saveFileAtomically(workspace.sentFramesPath,
                                   renderRowDocument("EtherNetIP_to_Send_CAN", "Send_Frames", frames)));
    ASSERT_TRUE(saveFileAtomically(workspace.sentMapPath, renderRowDocument("Send_Frames_Info", std::nullopt, map)));

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto loaded = loadFrameTable(workspace.sentFramesPath, SentSide);
        auto stored = loaded ? loadLinkedByteMap(workspace.sentMapPath, *loaded) : Result<StoredByteMap>{};
        if (!loaded || !stored)
            ::_exit(3);
        loaded->table.removeRows({1});
        setCrashAfterRenames(1);
        (void)saveFramesWithMap(loaded->table, workspace.sentFramesPath, *stored, workspace.sentMapPath);
        ::_exit(4);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 86) << "the child did not crash between the renames";
    ASSERT_TRUE(*interruptedSavePending(workspace.sentFramesPath));
    const auto lines = checkProject(workspace.projectDir);
    EXPECT_TRUE(std::ranges::any_of(lines, [](const CheckLine& line) {
        return line.file == "Send_Frame.xml" && line.warning && line.text == InterruptedDocumentsMessage;
    }));

    ImageCompiler compiler(workspace);
    ASSERT_TRUE(compiler.compile());
    ASSERT_EQ(compiler.sentCount(), 2);
    const auto records = compiler.bank2Image();
    // Frame 3 keeps its own byte 30, not the 20 of the deleted frame 2.
    EXPECT_EQ(records[32 + 16], 30);
    EXPECT_FALSE(*interruptedSavePending(workspace.sentFramesPath));
}

} // namespace
} // namespace velmira
