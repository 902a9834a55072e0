// Hostile documents end in an error or a normal result, within bounded time
// and memory, and never make the readers fetch or read anything else.
#include "CoreTestSupport.h"
#include "core/base/AtomicFile.h"
#include "core/compiler/ImageCompiler.h"
#include "core/documents/ByteMap.h"
#include "core/documents/CommunicationSettings.h"
#include "core/documents/FrameTable.h"
#include "core/documents/XmlDocument.h"
#include "core/workspace/IniFile.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace velmira {
namespace {

namespace fs = std::filesystem;

using test::TempFolder;
using test::writeFile;

// Reserves the whole length first, so a text of several MiB grows without being copied again and
// again. Zero times gives an empty string.
std::string repeat(std::string_view text, std::size_t times)
{
    std::string result;
    result.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        result += text;
    return result;
}

#if defined(__SANITIZE_ADDRESS__)
// Lets the last test skip its peak memory check, whose figure means nothing under that sanitizer.
constexpr bool UnderAddressSanitizer = true;
#else
constexpr bool UnderAddressSanitizer = false;
#endif

// What the parent learns about one child. A child ended by a signal keeps exitCode at -1 whether
// it crashed or was killed at the limit; `finished` tells the two apart.
struct Outcome
{
    bool finished = false;
    int exitCode = -1;
    double seconds = 0;
    long peakKiB = 0;
};

// Runs `work` in a child process, killed after `limit`; the child exits 0 when
// `work` returned true. The child's peak memory comes from the kernel.
Outcome runBounded(const std::function<bool()>& work, std::chrono::seconds limit)
{
    const auto start = std::chrono::steady_clock::now();
    // The child works on a copy of the parent's memory, so `work` may use variables captured by
    // reference, but nothing it changes comes back: only the exit status and the kernel's figures
    // do. The child leaves through _exit, which runs no exit handlers and flushes no stdio
    // buffers, so output the parent had buffered is not printed twice.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(work() ? 0 : 1);
    Outcome outcome;
    int status = 0;
    rusage usage{};
    while (true) {
        // WNOHANG makes wait4 return 0 while the child still runs, which leaves the parent free to
        // watch the clock. A blocking wait would hang together with the child.
        const pid_t done = ::wait4(child, &status, WNOHANG, &usage);
        if (done == child) {
            outcome.finished = true;
            break;
        }
        // The limit is looked at only after the wait, so a child found to have ended counts as
        // finished even when it ended a little late. SIGKILL cannot be caught, and the blocking
        // wait4 after it reaps the child and fills in its usage, so the peak is known for a killed
        // child too.
        if (std::chrono::steady_clock::now() - start > limit) {
            ::kill(child, SIGKILL);
            ::wait4(child, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // WIFEXITED is false for a child ended by a signal, such as a segmentation fault or an abort,
    // and the result is then -1, which no exit status can equal.
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Linux gives ru_maxrss in KiB, the unit the tests compare with.
    outcome.peakKiB = usage.ru_maxrss;
    return outcome;
}

// Every reader of the program over one document: none may crash, hang or blow up.
bool readEverywhere(const fs::path& folder)
{
    // The project folder has to be set before the paths are made, since the reads below take their
    // paths from this workspace.
    Workspace workspace;
    workspace.projectDir = folder.string();
    workspace.setDocumentPaths();
    (void)loadCommunicationSettings(workspace.communicationPath);
    (void)loadFrameTable(workspace.sentFramesPath, SentSide);
    (void)loadFrameTable(workspace.receivedFramesPath, ReceivedSide);
    (void)openByteMap({workspace.communicationPath, workspace.receivedFramesPath, workspace.receivedMapPath},
                      ReceivedSide);
    (void)openByteMap({workspace.communicationPath, workspace.sentFramesPath, workspace.sentMapPath}, SentSide);
    ImageCompiler compiler(workspace);
    (void)compiler.compile();
    // An error from a reader is as good as a result, so all of them are dropped and the answer is
    // fixed. A run can then fail only by a crash or by the time and memory bounds that the parent
    // checks.
    return true;
}

struct HostileCase
{
    // The document next to the name is a function rather than a text, so a text of several MiB
    // exists only while its own case runs.
    const char* name;
    std::function<std::string()> document;
};

// Nine levels of ten references each: expanded, this would be 10^9 copies.
std::string entityBomb()
{
    std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE Par_Gen [\n<!ENTITY lol0 \"lol\">\n";
    // Level 1 stands for 10 times "lol", 30 bytes; level 2 for 300; level 9 for 3 * 10^9 bytes.
    // The document itself stays tiny, so only a reader that expands references can grow.
    for (int level = 1; level <= 9; ++level) {
        text += "<!ENTITY lol" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i)
            text += "&lol" + std::to_string(level - 1) + ";";
        text += "\">\n";
    }
    return text + "]>\n<Par_Gen><Eth_IP1>&lol9;</Eth_IP1></Par_Gen>";
}

TEST(BoundedInput, HostileDocumentsEndWithinBoundedTimeAndMemory)
{
    // A reader that calls itself once per level would need 100000 stack frames here. Being
    // constexpr, the value can be used in the lambdas below without a capture.
    constexpr std::size_t depth = 100000;
    const HostileCase cases[] = {
        {"deep nesting",
         [] { return "<Par_Gen>" + repeat("<Eth_IP1>", depth) + repeat("</Eth_IP1>", depth) + "</Par_Gen>"; }},
        {"deep nesting left open", [] { return "<EtherNetIP_to_Send_CAN><Send_Frames>" + repeat("<row>", depth); }},
        {"huge attribute value",
         [] {
             // 4u << 20 is 4194304 digits in one Cob_Id; the other attributes are ordinary, so
             // only the length of the value is unusual.
             return "<EtherNetIP_to_Send_CAN><Send_Frames><row Cob_Id=\"" + repeat("7", 4u << 20) +
                    "\" Type=\"2.0A (11 bits)\" Dimension=\"1\" Send_Type=\"On Timer\" Timer_Send=\"1\"/>"
                    "</Send_Frames></EtherNetIP_to_Send_CAN>";
         }},
        {"huge value text",
         [] { return "<Par_Gen><Eth_NumByte_OUT>" + repeat("9", 4u << 20) + "</Eth_NumByte_OUT></Par_Gen>"; }},
        {"many attributes",
         [] { return "<Receive_Frames_Info><row " + repeat("B1=\"1\" ", 200000) + "/></Receive_Frames_Info>"; }},
        {"many rows",
         [] {
             // Each row is 43 bytes long, so 30000 of them make about 1.3 MB: the load here lies
             // in the number of elements, not in the length of one.
             return "<a><Receive_Frames>" + repeat("<row Cob_Id=\"1\" Dimension=\"8\" TimeOut=\"0\"/>", 30000) +
                    "</Receive_Frames></a>";
         }},
        {"entity declarations", entityBomb},
        {"long name", [] { return "<" + repeat("N", 4u << 20) + "/>"; }},
    };
    for (const HostileCase& hostile : cases) {
        SCOPED_TRACE(hostile.name);
        TempFolder folder;
        const std::string bytes = hostile.document();
        // The same bytes go under all five names, so each reader also meets documents whose root
        // belongs to another one.
        for (const char* name :
             {"pargen.xml", "Send_Frame.xml", "Receive_Frame.xml", "Send_Info.xml", "Receive_Info.xml"})
            writeFile(folder.path() / name, bytes);

        const Outcome outcome = runBounded([&] { return readEverywhere(folder.path()); }, std::chrono::seconds(60));
        EXPECT_TRUE(outcome.finished) << hostile.name << ": still running after " << outcome.seconds << " s";
        // readEverywhere returns true whatever the readers answer, so any status but 0 means that
        // the child did not get to its end.
        EXPECT_EQ(outcome.exitCode, 0) << hostile.name << ": the readers crashed";
        // Five documents of a few MiB each, read one after the other, under sanitizers too.
        EXPECT_LT(outcome.peakKiB, 512L << 10) << hostile.name << ": peak memory " << outcome.peakKiB << " KiB";
    }
}

// Every name, attribute and text below `element`, one after the other.
std::string allTexts(XmlElement element)
{
    // The parts are joined without separators, which is enough for searching them for the secret
    // and for measuring them. The function calls itself once per level, so it suits the shallow
    // documents of the entity test and not the deep ones above.
    std::string texts = std::string(element.name()) + std::string(element.text());
    for (const XmlAttribute& attribute : element.attributes())
        texts += std::string(attribute.name) + std::string(attribute.value);
    for (XmlElement child : childElements(element))
        texts += allTexts(child);
    return texts;
}

TEST(BoundedInput, EntitiesAreNeitherExpandedNorFetched)
{
    TempFolder folder;
    // None of the documents below contains this text; they hold at most the path, with
    // "secret.txt" in lower case. Finding it in a parsed tree therefore proves that the file was
    // opened and read.
    const std::string secret = "SECRET-" + std::to_string(::getpid());
    writeFile(folder.path() / "secret.txt", secret);
    const std::string url = "file://" + (folder.path() / "secret.txt").string();

    struct EntityCase
    {
        const char* name;
        std::string document;
    };
    const EntityCase cases[] = {
        {"external general entity",
         "<!DOCTYPE Par_Gen [<!ENTITY x SYSTEM \"" + url + "\">]><Par_Gen><Eth_IP1>&x;</Eth_IP1></Par_Gen>"},
        {"external entity by plain path", "<!DOCTYPE Par_Gen [<!ENTITY x SYSTEM \"" +
                                              (folder.path() / "secret.txt").string() +
                                              "\">]><Par_Gen><Eth_IP1>&x;</Eth_IP1></Par_Gen>"},
        {"external parameter entity",
         "<!DOCTYPE Par_Gen [<!ENTITY % p SYSTEM \"" + url + "\"> %p;]><Par_Gen><Eth_IP1>1</Eth_IP1></Par_Gen>"},
        {"external document type", "<!DOCTYPE Par_Gen SYSTEM \"" + url + "\"><Par_Gen><Eth_IP1>1</Eth_IP1></Par_Gen>"},
        {"inclusion element", "<Par_Gen xmlns:xi=\"http://www.w3.org/2001/XInclude\"><Eth_IP1><xi:include href=\"" +
                                  url + "\" parse=\"text\"/></Eth_IP1></Par_Gen>"},
        {"entity in an attribute",
         "<!DOCTYPE a [<!ENTITY x SYSTEM \"" + url + "\">]><a><Send_Frames><row Cob_Id=\"&x;\"/></Send_Frames></a>"},
        {"internal entity bomb", entityBomb()},
    };
    for (const EntityCase& entity : cases) {
        SCOPED_TRACE(entity.name);
        auto document = parseDocument(entity.document, "pargen.xml");
        // Both outcomes are accepted: a refusal, whose message must begin with the document's
        // name, or a tree that holds neither the secret nor an expansion.
        if (!document) {
            EXPECT_TRUE(document.error().message().starts_with("pargen.xml: ")) << entity.name;
            continue;
        }
        const std::string everything = allTexts(documentRoot(**document));
        EXPECT_EQ(everything.find(secret), std::string::npos) << entity.name << ": the file was read";
        // The fourth level of the entity bomb would already give 30000 bytes, so even a partial
        // expansion from there on goes over this bound.
        EXPECT_LT(everything.size(), 4096u) << entity.name << ": an entity was expanded";

        // The settings reader goes over the same tree, so the secret must not turn up by way of
        // its own handling of the address either.
        const CommunicationSettings settings = readCommunicationSettings(documentRoot(**document));
        EXPECT_EQ(settings.address1.find(secret), std::string::npos) << entity.name;
    }
}

TEST(BoundedInput, DocumentsOverTheLimitAreRefusedBeforeReading)
{
    TempFolder folder;
    const fs::path path = folder.path() / "Send_Frame.xml";
    // A sparse file: the size counts, not the bytes on disk.
    writeFile(path, "<a/>");
    // One byte more than the limit is the smallest size that has to be refused.
    fs::resize_file(path, MaxDocumentBytes + 1);

    const Outcome outcome = runBounded(
        [&] {
            auto loaded = loadDocument(path);
            // The check runs in the child, where only a bool gets out, so three conditions share
            // one answer: the load failed, the message begins with the file name, and it states
            // the limit in MiB (bytes >> 20).
            return !loaded && loaded.error().message().starts_with("Send_Frame.xml: ") &&
                   loaded.error().message().find(std::to_string(MaxDocumentBytes >> 20) + " MiB") != std::string::npos;
        },
        std::chrono::seconds(30));
    EXPECT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.exitCode, 0) << "a document over the limit was not refused with its name";
    // A forked child starts with the test program's pages, which differ between builds
    // (the sanitizers' shadow memory); reading the file would add its 16 MiB on top.
    const Outcome idle = runBounded([] { return true; }, std::chrono::seconds(30));
    // The idle child shows what a fork costs without any work, and subtracting it leaves the cost
    // of the load. The allowance of 8 MiB is half the file's size, so a load that read the file
    // whole would exceed it.
    EXPECT_LT(outcome.peakKiB - idle.peakKiB, 8L << 10) << "the oversized file was read into memory";

    // At exactly the limit the size is allowed. After "<a/>" the file holds only zero bytes, so
    // parsing may well fail, but a failure must not be the one that speaks of MiB.
    fs::resize_file(path, MaxDocumentBytes);
    auto atLimit = loadDocument(path);
    if (!atLimit) {
        EXPECT_EQ(atLimit.error().message().find("MiB"), std::string::npos) << "a document at the limit is parsed";
    }
}

// What a project folder may hold in place of a file the program reads.
struct HostileFile
{
    const char* name;
    // Runs in the parent before the fork and expects nothing at the path yet, since neither a
    // pipe, a link nor a folder can be made over an existing file.
    std::function<void(const fs::path&)> make;
};

// Each entry defeats a plain open and read in its own way: opening a pipe for reading waits for a
// writer that never comes, /dev/zero never reaches its end, the sparse file would need 1 GiB of
// memory, and a folder has no content to read.
const HostileFile hostileFiles[] = {
    {"named pipe", [](const fs::path& path) { ::mkfifo(path.c_str(), 0644); }},
    {"link to /dev/zero", [](const fs::path& path) { fs::create_symlink("/dev/zero", path); }},
    {"1 GiB sparse file",
     [](const fs::path& path) {
         // resize_file changes only a file that exists, so an empty one is written first.
         writeFile(path, "");
         fs::resize_file(path, 1u << 30);
     }},
    {"folder", [](const fs::path& path) { fs::create_directory(path); }},
};

// A reader of the program over one file it may meet: true when it refused the
// file with a message naming it.
struct FileReader
{
    const char* name;
    // The name within the project folder at which the hostile file is put. For the journals it is
    // not the file being saved but the one beside it, named after the first saved file:
    // ".bank1.bin.pending" for bank1.bin.
    const char* file;
    std::function<bool(const fs::path& folder, const fs::path& file)> refuses;
};

bool names(const Error& error, const fs::path& file)
{
    // Only the last part of the path is looked for, so a message may give the full path or the
    // bare name.
    return error.message().find(file.filename().string()) != std::string::npos;
}

const FileReader fileReaders[] = {
    {"journal of a pair of images", ".bank1.bin.pending",
     [](const fs::path& folder, const fs::path& file) {
         auto saved = saveFilesAtomically({{folder / "bank1.bin", "new 1"}, {folder / "bank2.bin", "new 2"}});
         return !saved && names(saved.error(), file);
     }},
    {"journal of a document", ".pargen.xml.pending",
     [](const fs::path& folder, const fs::path& file) {
         auto saved = saveFileAtomically(folder / "pargen.xml", "<Par_Gen/>");
         return !saved && names(saved.error(), file);
     }},
    {"document", "Send_Frame.xml",
     [](const fs::path&, const fs::path& file) {
         auto loaded = loadDocument(file);
         return !loaded && names(loaded.error(), file);
     }},
    {"settings file", "Velmira_R2OruzoDuzIZ.ini",
     [](const fs::path&, const fs::path& file) {
         auto loaded = IniFile::load(file);
         return !loaded && names(loaded.error(), file);
     }},
};

TEST(BoundedInput, SpecialFilesAreRefusedWithoutWaitingAndLeftInPlace)
{
    // Four readers meet four kinds of file, 16 children in all, each in a fresh folder so that
    // nothing left by one pair reaches the next.
    for (const FileReader& reader : fileReaders) {
        for (const HostileFile& hostile : hostileFiles) {
            const std::string label = std::string(reader.name) + " as " + hostile.name;
            SCOPED_TRACE(label);
            TempFolder folder;
            const fs::path file = folder.path() / reader.file;
            hostile.make(file);

            // The limit of 10 s is what turns a reader stuck in opening the pipe into a failure
            // instead of a hanging test run.
            const Outcome outcome =
                runBounded([&] { return reader.refuses(folder.path(), file); }, std::chrono::seconds(10));
            EXPECT_TRUE(outcome.finished) << label << ": still waiting after " << outcome.seconds << " s";
            EXPECT_EQ(outcome.exitCode, 0) << label << ": not refused with a message naming the file";
            EXPECT_LT(outcome.peakKiB, 128L << 10) << label << ": peak memory " << outcome.peakKiB << " KiB";
            std::error_code error;
            // symlink_status looks at the link itself and not at /dev/zero behind it, so a removed
            // link is noticed. With the error code the call does not throw, and a missing file
            // simply counts as not existing.
            EXPECT_TRUE(fs::exists(fs::symlink_status(file, error))) << label << ": the file was removed";
        }
    }
}

TEST(BoundedInput, DocumentsAtTheLimitAreReadWithinAFewTimesTheirSize)
{
    struct Case
    {
        const char* name;
        std::string_view record;
        long peakFactor; // peak memory, in times the document's size
    };
    const Case cases[] = {
        {"frame rows",
         "<row Cob_Id=\"0x181\" Type=\"2.0A (11 bits)\" Dimension=\"8\" Send_Type=\"On Timer\" Timer_Send=\"100\" "
         "Mnemonic=\"Speed\"/>\n",
         6},
        {"empty elements, the most elements a byte can make", "<a/>", 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string head = "<EtherNetIP_to_Send_CAN><Send_Frames>";
        const std::string tail = "</Send_Frames></EtherNetIP_to_Send_CAN>";
        // Rounds down to whole records. With a limit of 16 MiB, head and tail take 76 bytes, and
        // "<a/>" then fits 4194285 times.
        const std::size_t records = (MaxDocumentBytes - head.size() - tail.size()) / c.record.size();
        std::string document = head + repeat(c.record, records);
        // Fills what the division left over, always less than one record, with blanks, so that the
        // size is exactly the limit and the count of elements is unchanged.
        document.append(MaxDocumentBytes - tail.size() - document.size(), ' ');
        document += tail;
        ASSERT_EQ(document.size(), MaxDocumentBytes);

        TempFolder folder;
        const fs::path path = folder.path() / "Send_Frame.xml";
        writeFile(path, document);
        document = {};
        const Outcome outcome = runBounded(
            [&] {
                auto loaded = loadDocument(path);
                // Comparing the count with the records written shows that the tree is complete; a
                // reader that stopped early without an error would fail here.
                return loaded && childElements(childElement(documentRoot(**loaded), "Send_Frames")).size() == records;
            },
            std::chrono::seconds(90));
        EXPECT_TRUE(outcome.finished) << c.name << ": still running after " << outcome.seconds << " s";
        EXPECT_EQ(outcome.exitCode, 0) << c.name << ": a document at the limit was not read whole";
        // AddressSanitizer's redzones and quarantine multiply the figure; the
        // memory bound is measured in the plain builds only.
        if (!UnderAddressSanitizer) {
            // Both sides are in KiB. For a limit of 16 MiB, factor 6 allows 96 MiB and factor 24
            // allows 384 MiB; the second is larger because each 4 bytes of text become an element
            // of their own.
            EXPECT_LT(outcome.peakKiB, c.peakFactor * static_cast<long>(MaxDocumentBytes >> 10))
                << c.name << ": peak memory " << outcome.peakKiB << " KiB";
        }
    }
}

} // namespace
} // namespace velmira
