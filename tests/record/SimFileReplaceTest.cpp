// What replacing a file keeps (mode, owner, symbolic links) and what it leaves behind when a
// write is cut short.
#include "record/SimFile.h"
#include "platform/TemporaryFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Every record has third field i + 1, at least 1, so each written file passes the last-game check.
PlayHistory historyOf(int records)
{
    PlayHistory history;
    for (int i = 0; i < records; ++i)
        history.append({i + 1, -3 * i, i + 1, 0, 0, 0, 0});
    return history;
}

// Each test works in a fresh mkdtemp folder that TearDown removes with everything in it.
class SimFileReplaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the XXXXXX in place, so the pattern's own buffer is passed and
        // afterwards holds the folder's name.
        std::string pattern = ::testing::TempDir() + "simfile-replace-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string pathOf(const std::string& name) const { return (folder_ / name).string(); }

    // The temporary ofstream truncates any existing file and closes at the end of the statement,
    // before the path is returned.
    std::string put(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(pathOf(name), std::ios::binary) << bytes;
        return pathOf(name);
    }

    std::vector<std::string> namesIn(const fs::path& folder) const
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // A failed stat is recorded as a test failure but still returns the zeroed info, so the
    // caller's comparison fails too.
    static struct stat statOf(const std::string& path)
    {
        struct stat info{};
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        return info;
    }

    fs::path folder_;
};

TEST_F(SimFileReplaceTest, ReplacedFileKeepsItsMode)
{
    // put reuses the same run.sim each round, and chmod sets the mode that the replaced file must
    // keep.
    for (const mode_t mode : {0600u, 0640u, 0660u, 0755u}) {
        const std::string path = put("run.sim", "old");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        writeSimFile(path, 1, 2, historyOf(2));
        EXPECT_EQ(statOf(path).st_mode & 07777, mode) << std::oct << mode;
        // The size is exactly a header and two records, so nothing of the three old bytes
        // survives.
        EXPECT_EQ(fs::file_size(path), kSimHeaderBytes + 2 * kSimRecordBytes);
    }
    EXPECT_EQ(namesIn(folder_), std::vector<std::string>{"run.sim"});
}

TEST_F(SimFileReplaceTest, ReplacedFileKeepsItsOwnerWherePermitted)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only a privileged user may give a file to another owner";
    const std::string path = put("run.sim", "old");
    // Giving a file to another owner needs a privileged user, hence the skip above.
    ASSERT_EQ(::chown(path.c_str(), 4321, 8765), 0);
    writeSimFile(path, 1, 1, historyOf(1));
    EXPECT_EQ(statOf(path).st_uid, 4321u);
    EXPECT_EQ(statOf(path).st_gid, 8765u);
}

TEST_F(SimFileReplaceTest, WritesThroughSymbolicLinksToTheFileTheyName)
{
    fs::create_directories(pathOf("data"));
    fs::create_directories(pathOf("links"));
    const std::string real = put("data/real.sim", "old");
    ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
    fs::create_symlink("../data/real.sim", pathOf("links/relative.sim"));
    // The chain link names the relative link by its absolute path, so the write has to follow two
    // links to reach the file.
    fs::create_symlink(pathOf("links/relative.sim"), pathOf("links/chain.sim"));
    // The dangling link names missing.sim relative to data/, so the write must create
    // data/missing.sim.
    fs::create_symlink("missing.sim", pathOf("data/dangling.sim"));

    struct Case
    {
        std::string link;
        std::string real;
    };
    const std::vector<Case> cases = {
        {"links/relative.sim", "data/real.sim"},
        {"links/chain.sim", "data/real.sim"},
        {"data/dangling.sim", "data/missing.sim"},
    };
    // The record count grows with each case, so each target's size shows that this case's write
    // reached it.
    int records = 1;
    for (const Case& c : cases) {
        writeSimFile(pathOf(c.link), 1, records, historyOf(records));
        EXPECT_TRUE(fs::is_symlink(pathOf(c.link))) << c.link;
        EXPECT_EQ(fs::file_size(pathOf(c.real)), kSimHeaderBytes + records * kSimRecordBytes) << c.link;
        ++records;
    }
    EXPECT_EQ(statOf(real).st_mode & 07777, 0600u);
    // No temporary file left anywhere, and none was made beside the links.
    EXPECT_EQ(namesIn(pathOf("data")), (std::vector<std::string>{"dangling.sim", "missing.sim", "real.sim"}));
    EXPECT_EQ(namesIn(pathOf("links")), (std::vector<std::string>{"chain.sim", "relative.sim"}));
}

// Two links naming each other: the write must fail with ELOOP, leaving both links and creating
// nothing beside them.
TEST_F(SimFileReplaceTest, LoopOfLinksIsRefusedAndLeftAsItIs)
{
    fs::create_symlink("b.sim", pathOf("a.sim"));
    fs::create_symlink("a.sim", pathOf("b.sim"));
    try {
        writeSimFile(pathOf("a.sim"), 1, 1, historyOf(1));
        ADD_FAILURE() << "written without complaint";
    } catch (const SimFileError& error) {
        EXPECT_EQ(error.kind(), SimFileError::Kind::CannotCreate);
        EXPECT_EQ(error.systemError(), ELOOP);
    }
    EXPECT_TRUE(fs::is_symlink(pathOf("a.sim")));
    EXPECT_TRUE(fs::is_symlink(pathOf("b.sim")));
    EXPECT_EQ(namesIn(folder_), (std::vector<std::string>{"a.sim", "b.sim"}));
}

// The path is replaced by a new file, so the other name still reaches the old three bytes.
TEST_F(SimFileReplaceTest, HardLinkKeepsTheOldContents)
{
    const std::string path = put("run.sim", "old");
    fs::create_hard_link(path, pathOf("other.sim"));
    writeSimFile(path, 1, 1, historyOf(1));
    EXPECT_EQ(fs::file_size(pathOf("other.sim")), 3u);
    EXPECT_EQ(fs::file_size(path), kSimHeaderBytes + kSimRecordBytes);
}

// The destructor deletes the file unless release() was called first, and this holds when leaving
// by an exception too.
TEST_F(SimFileReplaceTest, TemporaryFileIsRemovedByAnExceptionAndKeptOnceReleased)
{
    const std::string dropped = put(".dropped.tmp", "x");
    try {
        TemporaryFile temporary(dropped);
        throw std::runtime_error("write failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(fs::exists(dropped));

    const std::string kept = put(".kept.tmp", "x");
    {
        TemporaryFile temporary(kept);
        temporary.release();
    }
    EXPECT_TRUE(fs::exists(kept));
}

TEST_F(SimFileReplaceTest, InterruptingSignalRemovesLiveTemporaryFilesAndEndsTheProcess)
{
    // Each signal runs in its own forked child, so the signal that ends it cannot end the test
    // process.
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        const std::string live = put(".live.tmp", "x");
        const std::string released = put(".released.tmp", "x");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The default action is reset first, so after its handler runs, the signal still ends
            // the process.
            std::signal(signalNumber, SIG_DFL);
            removeTemporaryFilesOnInterrupt();
            TemporaryFile first(live);
            TemporaryFile second(released);
            second.release();
            ::raise(signalNumber);
            ::_exit(0); // not reached: the signal ends the process
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The child must die by that very signal, and only the temporary file that was not
        // released may be gone.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << signalNumber << " " << status;
        EXPECT_FALSE(fs::exists(live)) << signalNumber;
        EXPECT_TRUE(fs::exists(released)) << signalNumber;
        // Removed so that the next signal's round starts without it.
        fs::remove(released);
    }
}

// SIGHUP is ignored before removeTemporaryFilesOnInterrupt is called. It must stay ignored, so
// raise returns and the child goes on.
TEST_F(SimFileReplaceTest, IgnoredSignalStaysIgnored)
{
    const std::string live = put(".live.tmp", "x");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGHUP, SIG_IGN);
        removeTemporaryFilesOnInterrupt();
        TemporaryFile first(live);
        ::raise(SIGHUP);
        first.release();
        ::_exit(7);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Exit status 7 shows the child survived the raise. The file remains because nothing removed
    // it before release().
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << status;
    EXPECT_TRUE(fs::exists(live));
}

} // namespace
