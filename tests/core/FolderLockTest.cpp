// Two writers of one folder: the second waits for the first, a bounded time.
#include "core/base/FolderLock.h"

#include "CoreTestSupport.h"
#include "core/base/AtomicFile.h"
#include "core/compiler/ImageCompiler.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <thread>

namespace velmira {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class FolderLockTest : public ::testing::Test
{
protected:
    // The timeout is a global setting, so it is kept short for these tests and put back to 10
    // seconds afterwards.
    void SetUp() override { setLockTimeout(300ms); }
    void TearDown() override { setLockTimeout(10000ms); }

    // Holds the folder's lock in another thread for `hold`.
    std::thread holdLock(const fs::path& folder, std::chrono::milliseconds hold)
    {
        auto lock = std::make_shared<std::optional<FolderLock>>();
        // Taken in the calling thread, so the lock is already held when holdLock returns and the
        // test need not wait for the thread to start. The thread only sleeps and then releases it.
        auto taken = FolderLock::acquire(folder);
        EXPECT_TRUE(taken) << taken.error().message();
        if (taken)
            lock->emplace(std::move(*taken));
        return std::thread([lock, hold] {
            std::this_thread::sleep_for(hold);
            lock->reset();
        });
    }

    test::TempFolder m_folder;
};

TEST_F(FolderLockTest, ASecondWriterGivesUpAfterTheWaitNamingTheFolder)
{
    std::optional<FolderLock> first;
    first.emplace(std::move(*FolderLock::acquire(m_folder.path())));
    // A second path to the same folder, to show that the lock belongs to the folder and not to the
    // spelling of its path.
    fs::create_directory_symlink(m_folder.path(), m_folder.path() / "again");

    const auto start = std::chrono::steady_clock::now();
    auto second = FolderLock::acquire(m_folder.path());
    // Giving up earlier would mean the wait was cut short.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().message(), m_folder.path().string() + " is being written by another program");
    EXPECT_FALSE(FolderLock::acquire(m_folder.path() / "again")) << "another path to the folder took the lock";

    first.reset();
    EXPECT_TRUE(FolderLock::acquire(m_folder.path() / "again"));
}

TEST_F(FolderLockTest, WritersWaitForTheLockOrGiveUpWritingNothing)
{
    // Far longer than the 200 ms holds below, so a slow machine does not turn a wait into a
    // timeout.
    setLockTimeout(3000ms);
    const fs::path bin = m_folder.path() / "bin";
    fs::create_directory(bin);
    Workspace workspace;
    workspace.projectDir = m_folder.path().string();
    workspace.setDocumentPaths();
    ImageCompiler compiler(workspace);

    std::thread holder = holdLock(bin, 200ms);
    EXPECT_TRUE(compiler.compileAndWrite()) << "the compile did not wait for the lock";
    holder.join();
    EXPECT_EQ(fs::file_size(bin / "bank1.bin"), 2048u);

    // saveFileLocked takes the lock of the folder that holds the file, whereas compileAndWrite
    // takes the one of bin.
    holder = holdLock(m_folder.path(), 200ms);
    EXPECT_TRUE(saveFileLocked(m_folder.path() / "pargen.xml", "<Par_Gen/>")) << "the save did not wait";
    holder.join();

    // Now the wait of 100 ms ends well before the 600 ms hold, so both writers must give up.
    setLockTimeout(100ms);
    // Removed so that any image written without the lock would show up at the end.
    fs::remove(bin / "bank1.bin");
    holder = holdLock(bin, 600ms);
    auto written = compiler.compileAndWrite();
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message(), bin.string() + " is being written by another program");
    // Joined before holder is assigned again, because assigning to a thread that is still joinable
    // ends the program.
    holder.join();
    holder = holdLock(m_folder.path(), 600ms);
    EXPECT_FALSE(saveFileLocked(m_folder.path() / "pargen.xml", "<Changed/>"));
    holder.join();
    EXPECT_FALSE(fs::exists(bin / "bank1.bin"));
    EXPECT_EQ(m_folder.read("pargen.xml"), "<Par_Gen/>");
}

} // namespace
} // namespace velmira
