// Saves on failing storage: a full disk, a folder or file in the way, a missing
// folder. The error reaches the caller naming the file, the old file survives
// byte for byte and no temporary file or journal is left behind.
#include "CoreTestSupport.h"
#include "StorageFaults.h"
#include "core/base/AtomicFile.h"
#include "core/base/Workspace.h"
#include "core/compiler/ImageCompiler.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sstream>

namespace velmira {
namespace {

namespace fs = std::filesystem;

using test::readFile;
using test::writeFile;

// Also clears an injected write fault, so a failing case cannot break the next one.
class TempFolder : public test::TempFolder
{
public:
    // Runs before the base class destructor, and also when a failed ASSERT leaves the test early.
    ~TempFolder() { setWriteFaultAfterBytes(std::nullopt); }
};

// Lists hidden names too, so a leftover journal or temporary file shows up. The error code form
// gives an empty set for a missing folder instead of throwing.
std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        names.insert(entry.path().filename().string());
    return names;
}

struct SaveFault
{
    const char* name;
    // Called after pargen.xml has been written and just before the save, so a write fault set here
    // is not used up by the preparation.
    std::function<void(const fs::path& folder)> arrange; // breaks the storage
    std::string target;                                  // file saved, relative to the folder
};

TEST(FailingStorage, AFailedSaveIsReportedAndKeepsTheOldFile)
{
    const std::string newBytes(10000, 'n');
    // The limits are the bytes that still get through: 0, 4096, and 9999 of the 10000 to be
    // written. The last one catches a save that takes a nearly complete write for success.
    const SaveFault faults[] = {
        {"disk full before the first byte", [](const fs::path&) { setWriteFaultAfterBytes(0); }, "pargen.xml"},
        {"disk full midway", [](const fs::path&) { setWriteFaultAfterBytes(4096); }, "pargen.xml"},
        {"disk full at the last byte", [&](const fs::path&) { setWriteFaultAfterBytes(newBytes.size() - 1); },
         "pargen.xml"},
        {"a folder in the way", [](const fs::path& folder) { fs::create_directory(folder / "in-the-way.xml"); },
         "in-the-way.xml"},
        {"a missing folder", [](const fs::path&) {}, "missing/pargen.xml"},
        {"a file where the folder should be", [](const fs::path& folder) { writeFile(folder / "plain", "x"); },
         "plain/pargen.xml"},
    };
    for (const SaveFault& fault : faults) {
        SCOPED_TRACE(fault.name);
        TempFolder folder;
        // Written in every case, even when the target is another file, so the check below also
        // shows that a failed save leaves its neighbours alone.
        writeFile(folder.path() / "pargen.xml", "old content");
        fault.arrange(folder.path());
        // Taken after arrange, so that a folder or file put in the way counts as expected and not
        // as left behind.
        const std::set<std::string> arranged = namesIn(folder.path());

        const fs::path target = folder.path() / fault.target;
        auto saved = saveFileAtomically(target, newBytes);
        // Cleared before the first ASSERT can leave the test, and before the next case writes its
        // own files.
        setWriteFaultAfterBytes(std::nullopt);

        ASSERT_FALSE(saved) << fault.name << ": reported as saved";
        EXPECT_TRUE(saved.error().message().starts_with("Cannot save " + target.string() + ": "))
            << fault.name << ": " << saved.error().message();
        EXPECT_EQ(readFile(folder.path() / "pargen.xml"), "old content") << fault.name;
        EXPECT_EQ(namesIn(folder.path()), arranged) << fault.name << ": something was left behind";
    }
}

// A compiled project whose images are on disk; faults then hit the next writeImages.
class FailingImageWrite : public ::testing::Test
{
protected:
    // Leaves the images of a one-frame project on disk while m_compiler holds the compiled
    // two-frame project, not yet written. The size of bank2.bin tells them apart: 32 bytes for one
    // frame and 64 for two.
    void SetUp() override
    {
        m_workspace.projectDir = m_folder.path().string();
        // Needs projectDir to be set first; sentFramesPath is used right after it.
        m_workspace.setDocumentPaths();
        fs::create_directory(bin());
        writeFile(m_workspace.sentFramesPath,
                  "<a><Send_Frames><row Cob_Id=\"1\" Type=\"2.0A (11 bits)\" Dimension=\"1\" Send_Type=\"On Timer\" "
                  "Timer_Send=\"5\"/></Send_Frames></a>");
        ImageCompiler first(m_workspace);
        ASSERT_TRUE(first.compile());
        ASSERT_TRUE(first.writeImages());
        m_oldBank1 = readFile(bin() / "bank1.bin");
        m_oldBank2 = readFile(bin() / "bank2.bin");
        ASSERT_EQ(m_oldBank2.size(), 32u);

        // The next compile has two frames, so old and new images differ in both files.
        writeFile(m_workspace.sentFramesPath,
                  "<a><Send_Frames><row Cob_Id=\"2\" Dimension=\"1\" Send_Type=\"On Timer\" Timer_Send=\"5\"/>"
                  "<row Cob_Id=\"3\" Dimension=\"1\" Send_Type=\"On Timer\" Timer_Send=\"5\"/></Send_Frames></a>");
        // Only compiled here; each test calls writeImages itself, under its own fault.
        ASSERT_TRUE(m_compiler.compile());
    }

    fs::path bin() const { return m_folder.path() / "bin"; }

    TempFolder m_folder;
    Workspace m_workspace;
    // Must stay below m_workspace, since members are constructed in the order of declaration and
    // this one is given the workspace.
    ImageCompiler m_compiler{m_workspace};
    std::string m_oldBank1;
    std::string m_oldBank2;
};

TEST_F(FailingImageWrite, AFailedWriteKeepsTheOldPairAndLeavesNothingBehind)
{
    struct ImageFault
    {
        const char* name;
        // Bytes that may be written before the fault, counted across all files of one writeImages
        // call; empty means no write fault.
        std::optional<std::size_t> faultAfterBytes;
        std::function<void(const fs::path& bin)> arrange;
        const char* namedFile;
    };
    // The limits follow the order of writing: 2048 bytes of bank1.bin, 64 of bank2.bin, then the
    // journal. So 2058 stops 10 bytes into bank2.bin and 2117 stops 5 bytes into the journal,
    // whose failure is reported under bank1.bin. A change in image size or in the number of frames
    // shifts these limits.
    const ImageFault faults[] = {
        {"disk full in bank1.bin", 100, {}, "bank1.bin"},
        {"disk full in bank2.bin", 2048 + 10, {}, "bank2.bin"},
        {"disk full in the journal", 2048 + 64 + 5, {}, "bank1.bin"},
        {"a folder in place of bank2.bin",
         {},
         [](const fs::path& folder) {
             // The file has to go first, as a directory cannot be created over it.
             fs::remove(folder / "bank2.bin");
             fs::create_directory(folder / "bank2.bin");
         },
         "bank2.bin"},
        {"a folder in place of bank1.bin",
         {},
         [](const fs::path& folder) {
             fs::remove(folder / "bank1.bin");
             fs::create_directory(folder / "bank1.bin");
         },
         "bank1.bin"},
    };
    for (const ImageFault& fault : faults) {
        SCOPED_TRACE(fault.name);
        // Every round starts from the old pair, because the round before may have replaced one of
        // them with a folder.
        writeFile(bin() / "bank1.bin", m_oldBank1);
        writeFile(bin() / "bank2.bin", m_oldBank2);
        // The disk-full cases have no arrange function, and calling an empty std::function throws.
        if (fault.arrange)
            fault.arrange(bin());
        const std::set<std::string> arranged = namesIn(bin());
        // Set only after the old images are restored, since those writes would otherwise use up
        // the allowance.
        setWriteFaultAfterBytes(fault.faultAfterBytes);
        auto written = m_compiler.writeImages();
        setWriteFaultAfterBytes(std::nullopt);

        ASSERT_FALSE(written) << fault.name << ": reported as written";
        EXPECT_NE(written.error().message().find((bin() / fault.namedFile).string()), std::string::npos)
            << fault.name << ": " << written.error().message();
        // Where a folder stands in for the image there is nothing to read, but the other image of
        // the pair must still be the old one.
        if (fs::is_regular_file(bin() / "bank1.bin")) {
            EXPECT_EQ(readFile(bin() / "bank1.bin"), m_oldBank1) << fault.name << ": bank1.bin changed";
        }
        if (fs::is_regular_file(bin() / "bank2.bin")) {
            EXPECT_EQ(readFile(bin() / "bank2.bin"), m_oldBank2) << fault.name << ": bank2.bin changed";
        }
        EXPECT_EQ(namesIn(bin()), arranged) << fault.name << ": something was left behind";

        // A folder left here would make writing the old image fail in the next round. The removal
        // works because the folder is still empty.
        for (const char* name : {"bank1.bin", "bank2.bin"}) {
            if (fs::is_directory(bin() / name))
                fs::remove(bin() / name);
        }
    }

    // Once the storage works again, the new pair is written whole.
    writeFile(bin() / "bank1.bin", m_oldBank1);
    writeFile(bin() / "bank2.bin", m_oldBank2);
    // The compiled images survive the failed attempts, so writing again needs no new compile.
    ASSERT_TRUE(m_compiler.writeImages());
    EXPECT_EQ(readFile(bin() / "bank2.bin").size(), 64u);
    EXPECT_EQ(namesIn(bin()), (std::set<std::string>{"bank1.bin", "bank2.bin"}));
}

TEST_F(FailingImageWrite, AMissingProjectFolderIsReported)
{
    // Takes bin away along with the project, after the compile has succeeded, so the failure can
    // only come from writing.
    fs::remove_all(m_folder.path());
    auto written = m_compiler.writeImages();
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().message().find("bank1.bin"), std::string::npos) << written.error().message();
}

TEST(FailingStorage, AJournalNeverMovesFilesFromOutsideItsFolder)
{
    TempFolder folder;
    fs::create_directory(folder.path() / "bin");
    writeFile(folder.path() / "victim", "keep me");
    // Taken in pairs of source and target, the entries would move victim over bank1.bin and the
    // temporary file out to victim2. The checks below rule out both moves.
    writeFile(folder.path() / "bin" / "bank1.bin", "old");
    // A journal as a hostile project folder might ship it: it names files outside bin/.
    const std::string entries[] = {"../victim", "bank1.bin", ".bank1.bin.tmp-AAAAAA", "../victim2"};
    std::string journal;
    // Appends a real zero byte after each name; the literal "\0" would append nothing.
    for (const std::string& entry : entries)
        journal += entry + '\0';
    writeFile(folder.path() / "bin" / ".bank1.bin.pending", journal);
    writeFile(folder.path() / "bin" / ".bank1.bin.tmp-AAAAAA", "new");

    // A rejected journal is no error for the caller: the call succeeds, keeps bank1.bin and
    // removes both the journal and the temporary file.
    ASSERT_TRUE(completeInterruptedSave(folder.path() / "bin" / "bank1.bin"));
    EXPECT_EQ(readFile(folder.path() / "victim"), "keep me");
    EXPECT_EQ(readFile(folder.path() / "bin" / "bank1.bin"), "old");
    EXPECT_FALSE(fs::exists(folder.path() / "victim2"));
    EXPECT_EQ(namesIn(folder.path() / "bin"), (std::set<std::string>{"bank1.bin"}));
}

} // namespace
} // namespace velmira
