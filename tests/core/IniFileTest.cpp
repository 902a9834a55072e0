#include "core/workspace/IniFile.h"

#include "CoreTestSupport.h"
#include "StorageFaults.h"
#include "core/base/AtomicFile.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmira {
namespace {

namespace fs = std::filesystem;

struct ReadCase
{
    const char* name;
    const char* text;
    const char* section;
    const char* key;
    // nullopt means that the lookup finds no such key, while an empty string means that the key is
    // there with nothing after the equals sign. The two must stay apart.
    std::optional<std::string> expected;
};

TEST(IniFileRead, FindsValuesAsTheFileHoldsThem)
{
    // Trimming comes before unquoting: in k = " a " the blanks outside the quotes go first, then
    // one pair of quotes, which leaves the inner blanks as part of the value. A quote without a
    // partner is ordinary text.
    const ReadCase cases[] = {
        {"plain", "[lastproj]\nprojectname=Line1\n", "lastproj", "projectname", "Line1"},
        {"section and key in other case", "[LASTPROJ]\nProjectName=Line1\n", "lastproj", "projectname", "Line1"},
        {"lookup in other case", "[Settings]\nIP_ADDRESS=10.0.0.1\n", "settings", "ip_address", "10.0.0.1"},
        {"backslashes verbatim", "[lastproj]\nprojectname=\\Plant\\Line1\n", "lastproj", "projectname",
         "\\Plant\\Line1"},
        {"commas and semicolons kept", "[s]\nk=a,b;c \"d\"\n", "s", "k", "a,b;c \"d\""},
        {"blanks around trimmed", "[ s ]\n  k  =  a b  \n", "s", "k", "a b"},
        {"equals inside the value", "[s]\nk=a=b\n", "s", "k", "a=b"},
        {"empty value", "[s]\nk=\n", "s", "k", ""},
        {"windows line ends", "[s]\r\nk=v\r\n", "s", "k", "v"},
        {"no final line end", "[s]\nk=v", "s", "k", "v"},
        {"first of two keys", "[s]\nk=first\nk=second\n", "s", "k", "first"},
        {"key of another section", "[other]\nk=v\n[s]\nj=w\n", "s", "k", std::nullopt},
        {"key before any section", "k=v\n[s]\n", "s", "k", std::nullopt},
        {"commented key", "[s]\n;k=v\n", "s", "k", std::nullopt},
        {"missing section", "[t]\nk=v\n", "s", "k", std::nullopt},
        {"empty file", "", "s", "k", std::nullopt},
        {"double quotes taken off", "[lastproj]\nprojectname=\"Line1\"\n", "lastproj", "projectname", "Line1"},
        {"double quotes keep inner blanks", "[s]\nk = \" a \" \n", "s", "k", " a "},
        {"one quote kept", "[s]\nk=\"Line1\n", "s", "k", "\"Line1"},
        {"a lone quote kept", "[s]\nk=\"\n", "s", "k", "\""},
    };
    // The case name goes into the failure message, because the line number is the same for the
    // whole table.
    for (const auto& c : cases)
        EXPECT_EQ(IniFile::parse(c.text).value(c.section, c.key), c.expected) << c.name;
}

struct WriteCase
{
    const char* name;
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

TEST(IniFileWrite, ChangesOnlyTheKeyLine)
{
    const WriteCase cases[] = {
        {"new file", "", "lastproj", "projectname", "\\Line1", "[lastproj]\nprojectname=\\Line1\n"},
        {"replace in place, other lines kept",
         "; written by hand\n[lastproj]\n; the last project\nProjectName=old\nother=1\n\n[Keep]\nx=y\n", "lastproj",
         "projectname", "new",
         "; written by hand\n[lastproj]\n; the last project\nprojectname=new\nother=1\n\n[Keep]\nx=y\n"},
        {"new key before the blank line that ends the section", "[Settings]\na=1\n\n[Keep]\nx=y\n", "settings",
         "IP_ADDRESS", "10.0.0.1", "[Settings]\na=1\nIP_ADDRESS=10.0.0.1\n\n[Keep]\nx=y\n"},
        {"new section after the others", "[Keep]\nx=y", "Settings", "IP_ADDRESS", "",
         "[Keep]\nx=y\n\n[Settings]\nIP_ADDRESS=\n"},
        {"windows line ends kept", "[s]\r\nk=1\r\n[t]\r\n", "s", "k", "2", "[s]\r\nk=2\r\n[t]\r\n"},
        {"value written verbatim", "", "s", "k", "a\\b,c;d=e", "[s]\nk=a\\b,c;d=e\n"},
        {"a quoted value quoted once more", "", "s", "k", "\"x\"", "[s]\nk=\"\"x\"\"\n"},
        {"blanks at the ends kept in quotes", "", "lastproj", "projectname", "/Line1 ",
         "[lastproj]\nprojectname=\"/Line1 \"\n"},
        {"each line keeps its own ending", "; LF\n[s]\r\nk=1\r\n[t]\nx=y\n", "s", "k", "2",
         "; LF\n[s]\r\nk=2\r\n[t]\nx=y\n"},
        {"a new line takes the file's ending", "[s]\r\na=1\n", "s", "k", "2", "[s]\r\na=1\nk=2\r\n"},
    };
    for (const auto& c : cases) {
        auto file = IniFile::parse(c.before);
        ASSERT_TRUE(file.setValue(c.section, c.key, c.value)) << c.name;
        EXPECT_EQ(file.render(), c.after) << c.name;
        EXPECT_EQ(IniFile::parse(file.render()).value(c.section, c.key), c.value) << c.name;
    }
}

TEST(IniFileWrite, RefusesAValueThatWouldSplitIntoTwoLines)
{
    // If the line breaks got through, the value would add a section and a second key to the file.
    // setValue has to refuse before it touches the lines, so the last check wants the old text
    // unchanged.
    auto file = IniFile::parse("[s]\nk=1\n");
    const auto status = file.setValue("s", "k", "a\n[evil]\nk=2");
    ASSERT_FALSE(status);
    EXPECT_NE(status.error().message().find("line break"), std::string::npos) << status.error().message();
    EXPECT_EQ(file.render(), "[s]\nk=1\n");
}

class IniFileDisk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/velmira-ini-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_folder = pattern;
    }
    void TearDown() override
    {
        std::error_code error;
        // The overload with an error code does not throw on a file system error, so a failed
        // cleanup does not fail the test.
        fs::remove_all(m_folder, error);
    }
    fs::path m_folder;
};

TEST_F(IniFileDisk, SavesAndLoadsBack)
{
    const auto path = m_folder / "settings.ini";
    // A file that does not exist loads as an empty one and not as an error, so the first save of a
    // setting needs no special path.
    auto missing = IniFile::load(path);
    ASSERT_TRUE(missing) << missing.error().message();
    EXPECT_EQ(missing->render(), "");

    ASSERT_TRUE(missing->setValue("lastproj", "projectname", "\\Plant\\Line1"));
    ASSERT_TRUE(missing->save(path));
    const auto loaded = IniFile::load(path);
    ASSERT_TRUE(loaded) << loaded.error().message();
    EXPECT_EQ(loaded->value("LastProj", "PROJECTNAME"), "\\Plant\\Line1");
}

TEST_F(IniFileDisk, AFileAboveTheCapIsRefusedAndLeftAsItIs)
{
    const auto path = m_folder / "settings.ini";
    {
        std::ofstream(path) << "[lastproj]\nprojectname=Line1\n";
    }
    // Growing a file this way fills it with zero bytes, so the text at the start stays valid and
    // the size alone is the reason for the refusal.
    fs::resize_file(path, IniFile::MaxBytes + 1);
    const auto loaded = IniFile::load(path);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(
        loaded.error().message(),
        "settings.ini: the file is larger than 1 MiB and is not a settings file; it is left as it is and not used");
    EXPECT_EQ(fs::file_size(path), IniFile::MaxBytes + 1);

    // One byte less is exactly the cap, which is still allowed. The value is found although zero
    // bytes follow the two lines.
    fs::resize_file(path, IniFile::MaxBytes);
    const auto atCap = IniFile::load(path);
    ASSERT_TRUE(atCap) << atCap.error().message();
    EXPECT_EQ(atCap->value("lastproj", "projectname"), "Line1");
}

// Its values could not be read, and lines written into it would be in another encoding: it is left alone.
TEST_F(IniFileDisk, AUtf16FileIsRefusedAndLeftAsItIs)
{
    const auto path = m_folder / "settings.ini";
    constexpr char bytes[] = "\xFF\xFE[\0s\0]\0\n\0k\0=\0\x31\0\n\0";
    const std::string utf16(bytes, sizeof bytes - 1);
    {
        std::ofstream(path, std::ios::binary) << utf16;
    }
    const auto loaded = IniFile::load(path);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().message(), "settings.ini: the file is in UTF-16, and settings are read and written in "
                                        "UTF-8; it is left as it is and not used (iconv -f UTF-16 -t UTF-8 converts "
                                        "it)");
    EXPECT_EQ(test::readFile(path), utf16);
}

TEST_F(IniFileDisk, FailedSaveKeepsTheOldFileAndNamesIt)
{
    const auto path = m_folder / "settings.ini";
    {
        std::ofstream(path) << "[s]\nk=old\n";
    }
    auto file = IniFile::parse("[s]\nk=new\n");
    // The new text is 10 bytes long, so a fault after 3 bytes hits the middle of it. The fault is
    // cleared before the first ASSERT, which could leave the test early and keep the fault set for
    // whatever runs next.
    setWriteFaultAfterBytes(3);
    const auto status = file.save(path);
    setWriteFaultAfterBytes(std::nullopt);
    ASSERT_FALSE(status);
    EXPECT_NE(status.error().message().find("settings.ini"), std::string::npos) << status.error().message();

    std::ifstream in(path);
    std::ostringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), "[s]\nk=old\n");
}

std::string contentOf(const fs::path& path)
{
    // On POSIX a text stream translates nothing, so \r\n comes back as written. A file that cannot
    // be opened gives an empty string.
    std::ifstream in(path);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

TEST_F(IniFileDisk, SavesThroughALinkAndKeepsTheMode)
{
    const auto target = m_folder / "shared" / "velmira.ini";
    fs::create_directories(target.parent_path());
    {
        std::ofstream(target) << "[lastproj]\nprojectname=Line1\n";
    }
    ::chmod(target.c_str(), 0640);
    const auto link = m_folder / "settings.ini";
    // A relative link target counts from the folder of the link, not from the working directory of
    // the test.
    fs::create_symlink("shared/velmira.ini", link);

    auto file = IniFile::parse(contentOf(link));
    ASSERT_TRUE(file.setValue("lastproj", "projectname", "Line2"));
    ASSERT_TRUE(file.save(link));

    // Renaming a temporary file over the link path would turn the link into a plain file and leave
    // the target with the old text. Both are checked, and then the mode of the target.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(contentOf(target), "[lastproj]\nprojectname=Line2\n");
    struct stat saved
    {
    };
    ASSERT_EQ(::stat(target.c_str(), &saved), 0);
    // The mask drops the file type bits from st_mode and keeps the permission bits.
    EXPECT_EQ(saved.st_mode & 07777, 0640u);
}

// The folder takes no temporary file, so the file is written in place. Root
// may create files anywhere, so as root the save runs in a child process
// that gave up its rights.
TEST_F(IniFileDisk, AWritableFileInAReadOnlyFolderIsSavedInPlace)
{
    const auto folder = m_folder / "program";
    fs::create_directories(folder);
    const auto path = folder / "settings.ini";
    {
        // The old value is longer than the new one, so a write in place that did not shorten the
        // file would leave the end of the old name behind.
        std::ofstream(path) << "; kept\r\n[lastproj]\r\nprojectname=A long first project name\r\n";
    }
    const uid_t nobody = 65534;
    if (::geteuid() == 0) {
        // mkdtemp creates the folder with mode 0700, so another user could not even reach the file
        // below it. The file itself must belong to that user to be writable.
        ASSERT_EQ(::chmod(m_folder.c_str(), 0755), 0);
        ASSERT_EQ(::chown(path.c_str(), nobody, nobody), 0);
    }
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);

    auto save = [&] {
        auto file = IniFile::load(path);
        if (!file || !file->setValue("lastproj", "projectname", "Line2"))
            return false;
        return bool(file->save(path));
    };
    bool saved = false;
    if (::geteuid() == 0) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The group goes first, because after setuid the process no longer has the right to change
        // it. _exit ends the child without running the exit handlers and the rest of the tests a
        // second time, and the exit status carries the result to the parent.
        if (child == 0)
            ::_exit(::setgid(nobody) == 0 && ::setuid(nobody) == 0 && save() ? 0 : 1);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        saved = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    } else {
        saved = save();
    }
    ::chmod(folder.c_str(), 0755);

    EXPECT_TRUE(saved);
    EXPECT_EQ(contentOf(path), "; kept\r\n[lastproj]\r\nprojectname=Line2\r\n");
    // One entry means that just the settings file is there and no temporary file was left beside
    // it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

} // namespace
} // namespace velmira
