/*
 * Checks how ImageCompiler fails and how it puts bank1.bin and bank2.bin into the project's bin
 * folder. The order is compile first, then writeImages, which refuses when no compile has
 * succeeded. The two images count as a pair: when either cannot be written, the folder must look
 * as it did before. To test this, the cases put known contents in bin, provoke a failure through a
 * broken document, an obstructing folder or an injected write fault, and compare the contents
 * afterwards. An injected fault outlasts the call it is meant for, so each test that sets one
 * clears it again.
 */
#include "CompilerTestSupport.h"
#include "StorageFaults.h"
#include "core/base/AtomicFile.h"
#include "core/compiler/ImageCompiler.h"

#include <gtest/gtest.h>

namespace velmira {
namespace {

using namespace velmira::testing;

// The macro has to be a string literal, as further down it is joined to another literal at compile
// time.
const fs::path BrokenCases = fs::path(VELMIRA_TEST_DATA) / "compiler" / "broken";

void copyProject(const fs::path& from, const TempProject& to)
{
    // Copies the entries and not the folder itself, because the target already exists. No
    // overwrite option is given, so a file that is already there makes the copy throw; copy before
    // adding other files.
    for (const auto& entry : fs::directory_iterator(from))
        fs::copy(entry.path(), to.path() / entry.path().filename(), fs::copy_options::recursive);
}

// Images of an earlier compile that a failed command must leave as they are.
void putEarlierImages(const TempProject& project)
{
    // An existing folder is no error here, so this also works on a copied project that brings its
    // own bin. Each stream is a temporary that closes at the end of its statement, so the contents
    // are on file before the compiler runs.
    fs::create_directory(project.bin());
    std::ofstream(project.bin() / "bank1.bin") << "earlier bank1";
    std::ofstream(project.bin() / "bank2.bin") << "earlier bank2";
}

void expectEarlierImages(const TempProject& project, const std::string& name)
{
    EXPECT_EQ(readBytes(project.bin() / "bank1.bin"), "earlier bank1") << name;
    EXPECT_EQ(readBytes(project.bin() / "bank2.bin"), "earlier bank2") << name;
    // The contents alone would not show a leftover temporary file, so the entries are counted too.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(project.bin()))
        ++files;
    EXPECT_EQ(files, 2u) << name << ": a temporary file was left behind";
}

TEST(CompileErrors, EachBrokenDocumentNamesTheFaultAndNothingIsWritten)
{
    struct Case
    {
        const char* folder;
        const char* message;
    };
    // The messages are compared in full, so wording, row numbers counted from 1 and parser
    // positions are all pinned. Numbers are treated more strictly here than in pargen.xml: there
    // "abc" falls back to a default, while in a frame or info document "0x", "100 " and an empty
    // text each stop the compile.
    const std::vector<Case> cases = {
        {"pargen-not-well-formed", "pargen.xml: not a well-formed XML document: line 3, column 17: mismatched tag"},
        {"receive-frames-not-well-formed",
         "Receive_Frame.xml: not a well-formed XML document: line 5, column 5: mismatched tag"},
        {"receive-list-missing", "Receive_Frame.xml: the element Receive_Frames is missing"},
        {"send-list-missing", "Send_Frame.xml: the element Send_Frames is missing"},
        {"receive-cob-id-missing", "Receive_Frame.xml: row 1: the attribute Cob_Id is missing"},
        {"receive-cob-id-not-a-number", "Receive_Frame.xml: row 1: Cob_Id \"0x\" is not a number"},
        {"receive-dimension-missing", "Receive_Frame.xml: row 1: the attribute Dimension is missing"},
        {"receive-timeout-missing", "Receive_Frame.xml: row 2: the attribute TimeOut is missing"},
        {"receive-timeout-not-a-number", "Receive_Frame.xml: row 2: TimeOut \"100 \" is not a number"},
        {"send-dimension-not-a-number", "Send_Frame.xml: row 3: Dimension \"two\" is not a number"},
        {"send-timer-missing", "Send_Frame.xml: row 1: the attribute Timer_Send is missing"},
        {"send-timer-not-a-number", "Send_Frame.xml: row 1: Timer_Send \"\" is not a number"},
        {"send-type-missing", "Send_Frame.xml: row 1: the attribute Send_Type is missing"},
        {"receive-info-not-well-formed",
         "Receive_Info.xml: not a well-formed XML document: line 2, column 43: mismatched tag"},
        {"receive-info-position-missing", "Receive_Info.xml: row 1: the attribute B2 is missing"},
        {"send-info-position-not-a-number", "Send_Info.xml: row 1: B1 \"none\" is not a number"},
        {"send-frames-raw-ampersand-in-attribute",
         "Send_Frame.xml: not a well-formed XML document: line 4, column 112: not well-formed (invalid token)"},
        {"receive-frames-raw-less-than-in-attribute",
         "Receive_Frame.xml: not a well-formed XML document: line 4, column 80: not well-formed (invalid token)"},
        {"pargen-undefined-entity", "pargen.xml: not a well-formed XML document: line 3, column 15: undefined entity"},
        {"send-info-second-root",
         "Send_Info.xml: not a well-formed XML document: line 5, column 1: junk after document element"},
        {"receive-info-text-after-root",
         "Receive_Info.xml: not a well-formed XML document: line 5, column 1: junk after document element"},
        {"send-info-not-well-formed-without-frames",
         "Send_Info.xml: not a well-formed XML document: line 2, column 33: mismatched tag"},
        {"receive-frames-nul-reference-in-number",
         "Receive_Frame.xml: not a well-formed XML document: line 4, column 19: reference to invalid character number"},
    };

    // Ties the table to the folders on disk, so that a new folder without a row does not go
    // untested. Every entry counts, also a plain file placed directly under broken/.
    std::size_t folders = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(BrokenCases))
        ++folders;
    EXPECT_EQ(folders, cases.size()) << "every folder under broken/ needs its row in this table";

    for (const auto& c : cases) {
        TempProject project;
        copyProject(BrokenCases / c.folder, project);
        // Comes after the copy, which would throw on files that already exist.
        putEarlierImages(project);

        ImageCompiler compiler(project.workspace);
        auto compiled = compiler.compile();
        ASSERT_FALSE(compiled) << c.folder;
        EXPECT_EQ(compiled.error().message(), c.message) << c.folder;
        EXPECT_FALSE(compiler.hasImages()) << c.folder;

        // A caller may overlook the failed compile, so writing must refuse by itself and leave the
        // earlier images alone.
        auto written = compiler.writeImages();
        EXPECT_FALSE(written) << c.folder << ": images written after a failed compile";
        expectEarlierImages(project, c.folder);
    }
}

TEST(ImageWrite, CreatesTheBinFolderAndWritesBothImages)
{
    TempProject project;
    copyProject(VELMIRA_TEST_DATA "/compiler/worked-example/project", project);
    // Makes sure that the folder is missing, so that writeImages has to create it. Removing a
    // folder that does not exist is no error.
    fs::remove_all(project.bin());

    ImageCompiler compiler(project.workspace);
    ASSERT_TRUE(compiler.compile());
    auto written = compiler.writeImages();
    ASSERT_TRUE(written) << written.error().message();

    // The expected images lie beside the project folder and not in it, so they are not copied
    // along.
    const fs::path golden = fs::path(VELMIRA_TEST_DATA) / "compiler" / "worked-example";
    const std::string bank1 = readBytes(project.bin() / "bank1.bin");
    const std::string bank2 = readBytes(project.bin() / "bank2.bin");
    EXPECT_EQ(firstDifference(bank1, readBytes(golden / "bank1.bin")), "");
    EXPECT_EQ(firstDifference(bank2, readBytes(golden / "bank2.bin")), "");

    // A second compile of unchanged documents gives the same bytes.
    ImageCompiler again(project.workspace);
    ASSERT_TRUE(again.compile());
    // This write goes over existing images, unlike the first one.
    ASSERT_TRUE(again.writeImages());
    EXPECT_EQ(firstDifference(readBytes(project.bin() / "bank1.bin"), bank1), "");
    EXPECT_EQ(firstDifference(readBytes(project.bin() / "bank2.bin"), bank2), "");
}

TEST(ImageWrite, AProjectWithoutFramesGetsAnEmptyFrameImage)
{
    TempProject project;
    // With earlier images in place, the size of 0 shows that bank2.bin was replaced by an empty
    // file and not just skipped. file_size throws when the file is missing, so a deleted image
    // would fail as well.
    putEarlierImages(project);
    ImageCompiler compiler(project.workspace);
    ASSERT_TRUE(compiler.compile());
    ASSERT_TRUE(compiler.writeImages());
    EXPECT_EQ(fs::file_size(project.bin() / "bank1.bin"), 2048u);
    EXPECT_EQ(fs::file_size(project.bin() / "bank2.bin"), 0u);
}

TEST(ImageWrite, RefusesWithoutASuccessfulCompile)
{
    TempProject project;
    ImageCompiler compiler(project.workspace);
    auto written = compiler.writeImages();
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().message().find("bank1.bin"), std::string::npos) << written.error().message();
    // A refused write must not create the folder either.
    EXPECT_FALSE(fs::exists(project.bin()));
}

TEST(ImageWrite, AFailedWriteLeavesTheEarlierImagesIntact)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough, as the lambdas below capture nothing and get the
        // project as an argument.
        void (*obstruct)(const TempProject&);
        const char* namedFile; // the error names this file
    };
    const std::vector<Case> cases = {
        {"folder in place of bank2.bin",
         [](const TempProject& p) {
             // The obstacle is at the second image, yet the first must keep its earlier contents:
             // bank1.bin may not be replaced before it is certain that bank2.bin can be.
             fs::create_directory(p.bin());
             std::ofstream(p.bin() / "bank1.bin") << "earlier bank1";
             fs::create_directory(p.bin() / "bank2.bin");
         },
         "bank2.bin"},
        {"folder in place of bank1.bin",
         [](const TempProject& p) {
             fs::create_directory(p.bin());
             fs::create_directory(p.bin() / "bank1.bin");
             std::ofstream(p.bin() / "bank2.bin") << "earlier bank2";
         },
         "bank1.bin"},
        {"disk full during the first image",
         [](const TempProject& p) {
             putEarlierImages(p);
             // bank1.bin has 2048 bytes, so a limit of 100 is reached within the first image.
             setWriteFaultAfterBytes(100);
         },
         "bank1.bin"},
        {"disk full during the second image",
         [](const TempProject& p) {
             putEarlierImages(p);
             // Lets the 2048 bytes of bank1.bin through and fails 10 bytes into bank2.bin, when
             // the first image is already written out in full.
             setWriteFaultAfterBytes(2048 + 10);
         },
         "bank2.bin"},
    };

    for (const auto& c : cases) {
        TempProject project;
        copyProject(VELMIRA_TEST_DATA "/compiler/worked-example/project", project);
        fs::remove_all(project.bin());
        ImageCompiler compiler(project.workspace);
        ASSERT_TRUE(compiler.compile()) << c.name;

        // Comes after the compile, so that only the writing meets the obstacle.
        c.obstruct(project);
        std::map<std::string, std::string> before;
        // Records names as well as contents, so a leftover temporary file or a vanished entry
        // shows up in the comparison. A folder gets a marker because it has no bytes to read.
        for (const auto& entry : fs::directory_iterator(project.bin()))
            before[entry.path().filename().string()] = fs::is_regular_file(entry) ? readBytes(entry) : "<folder>";

        auto written = compiler.writeImages();
        // Cleared before the assertion, which leaves the test when it fails and would otherwise
        // carry the fault into later tests.
        setWriteFaultAfterBytes(std::nullopt);
        ASSERT_FALSE(written) << c.name;
        EXPECT_NE(written.error().message().find(c.namedFile), std::string::npos)
            << c.name << ": " << written.error().message();

        std::map<std::string, std::string> after;
        for (const auto& entry : fs::directory_iterator(project.bin()))
            after[entry.path().filename().string()] = fs::is_regular_file(entry) ? readBytes(entry) : "<folder>";
        EXPECT_EQ(after, before) << c.name;
    }
}

TEST(ImageWrite, AFileNamedBinIsLeftAloneAndNamed)
{
    TempProject project;
    // A plain file takes the name that the folder needs. The compile still succeeds, as it does
    // not touch bin.
    project.write("bin", "not a folder");
    ImageCompiler compiler(project.workspace);
    ASSERT_TRUE(compiler.compile());
    auto written = compiler.writeImages();
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message(), "Cannot save " + project.workspace.projectDir + "/bin/bank1.bin: " +
                                             project.workspace.projectDir + "/bin is not a folder");
    EXPECT_EQ(readBytes(project.bin()), "not a folder");
}

TEST(ImageWrite, AFailedWriteDoesNotLeaveANewBinFolderBehind)
{
    TempProject project;
    ImageCompiler compiler(project.workspace);
    ASSERT_TRUE(compiler.compile());
    // Fails at the very first byte, when bin has just been created for this write. The folder must
    // then go again, whereas one that existed before stays.
    setWriteFaultAfterBytes(0);
    auto written = compiler.writeImages();
    setWriteFaultAfterBytes(std::nullopt);
    ASSERT_FALSE(written);
    EXPECT_FALSE(fs::exists(project.bin()));
}

TEST(ImageWrite, NoProjectFolderMeansNoCompileAndNoWrite)
{
    TempProject project;
    Workspace workspace;
    // The document paths are not set here, and the compile is still expected to succeed, as a
    // project without documents gets the defaults.
    workspace.projectDir = project.path().string();
    ImageCompiler compiler(workspace);
    ASSERT_TRUE(compiler.compile());

    // Empty paths would otherwise lead to /bin/bank1.bin.
    workspace.projectDir.clear();
    // The images of the successful compile are still held, so the refusal comes from the missing
    // project folder and not from missing images.
    auto written = compiler.writeImages();
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message(), "Project not valid");
    auto compiled = compiler.compile();
    ASSERT_FALSE(compiled);
    EXPECT_EQ(compiled.error().message(), "Project not valid");
    EXPECT_FALSE(fs::exists("/bin/bank1.bin"));
}

TEST(ImageWrite, WritesIntoTheProjectFolderOfTheMomentOfTheCall)
{
    TempProject first;
    TempProject second;
    Workspace workspace;
    workspace.projectDir = first.path().string();
    ImageCompiler compiler(workspace);
    ASSERT_TRUE(compiler.compile());
    // The folder changes between compile and write. The compiler must look it up in the workspace
    // at each call; a copy kept from its construction would send the images to the first project.
    workspace.projectDir = second.path().string();
    ASSERT_TRUE(compiler.writeImages());
    EXPECT_FALSE(fs::exists(first.bin()));
    EXPECT_EQ(fs::file_size(second.bin() / "bank1.bin"), 2048u);
}

} // namespace
} // namespace velmira
