// What the one atomic writer promises: the bytes in any pieces, a private temporary file, the old
// file kept whole on every failure and on an interrupting signal, mode, owner and links kept.
#include "platform/AtomicFileWriter.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;
using Kind = FileWriteError::Kind;

// Writes bytes in one piece and commits, the way a caller with the whole file at hand uses the
// writer.
void writeWhole(const std::string& path, const std::string& bytes)
{
    AtomicFileWriter file(path);
    file.write(bytes);
    file.commit();
}

mode_t modeOf(const std::string& path)
{
    struct stat info
    {
    };
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // Only the permission bits, setuid, setgid and sticky included; the file type bits are
    // dropped.
    return info.st_mode & 07777;
}

// Every entry of a folder, sorted; a temporary file left behind shows up here.
std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Sets the umask for the life of the object.
class Umask
{
public:
    // umask sets the new mask and returns the one it replaces, which the destructor puts back.
    explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
    ~Umask() { ::umask(previous_); }

private:
    mode_t previous_;
};

// Lowers the file size limit for the life of the object; a write past it then fails with EFBIG
// instead of ending the process.
class FileSizeLimit
{
public:
    // SIGXFSZ is ignored before the limit is lowered, so an oversized write fails with EFBIG
    // instead of ending the process. Only the soft limit changes; the destructor restores the old
    // limit first, then the old handler.
    explicit FileSizeLimit(rlim_t bytes) : handler_(std::signal(SIGXFSZ, SIG_IGN))
    {
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, handler_);
    }

private:
    rlimit previous_{};
    void (*handler_)(int);
};

class AtomicFileWriterTest : public ::testing::Test
{
protected:
    std::string put(const std::string& name, const std::string& bytes) const
    {
        // The temporary stream is flushed and closed at the end of this statement, before the path
        // is returned.
        std::ofstream(scratch.pathOf(name), std::ios::binary) << bytes;
        return scratch.pathOf(name);
    }

    ScratchFolder scratch{"atomic-writer"};
};

TEST_F(AtomicFileWriterTest, PiecesOfAnySizeGiveTheSameBytes)
{
    std::string expected;
    {
        AtomicFileWriter file(scratch.pathOf("out.dat"));
        // The sizes include zero and both sides of 65536. write() and stream() are mixed on one
        // writer, and their bytes must come out in the order given.
        for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{12}, std::size_t{65535},
                                       std::size_t{65536}, std::size_t{3}, std::size_t{200000}, std::size_t{7}}) {
            const std::string piece(size, static_cast<char>('a' + size % 26));
            file.write(piece);
            expected += piece;
        }
        file.stream() << "line " << 42 << '\n';
        file.write("tail");
        expected += "line 42\ntail";
        file.commit();
    }
    EXPECT_EQ(bytesOf(scratch.pathOf("out.dat")), expected);
    // After commit only the target is left; no temporary file stays beside it.
    EXPECT_EQ(namesIn(scratch.path()), std::vector<std::string>{"out.dat"});
}

TEST_F(AtomicFileWriterTest, TemporaryFileIsPrivateAndANewFileGetsTheUsualMode)
{
    // Whatever the umask, the temporary file is 0600, and the target does not exist until commit.
    // The committed new file then has 0666 less the mask; for example, mask 0022 gives 0644. The
    // file is removed so each pass creates it anew.
    for (const mode_t mask : {0000u, 0022u, 0077u}) {
        const Umask umask(mask);
        const std::string path = scratch.pathOf("new.dat");
        AtomicFileWriter file(path);
        file.write("data");
        const std::vector<std::string> names = namesIn(scratch.path());
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(names.front().rfind(".dizaruvad-", 0), 0u) << names.front();
        EXPECT_EQ(modeOf(scratch.pathOf(names.front())), 0600u) << std::oct << mask;
        EXPECT_FALSE(fs::exists(path));

        file.commit();
        EXPECT_EQ(modeOf(path), 0666u & ~mask) << std::oct << mask;
        EXPECT_EQ(namesIn(scratch.path()), std::vector<std::string>{"new.dat"});
        fs::remove(path);
    }
}

TEST_F(AtomicFileWriterTest, ReplacedFileKeepsItsModeAndOwner)
{
    const bool privileged = ::geteuid() == 0;
    // 0444 shows that a read-only file is still replaced, and that it stays read-only afterwards.
    for (const mode_t mode : {0600u, 0640u, 0660u, 0755u, 0444u}) {
        const std::string path = put("run.dat", "old");
        // Only a privileged user may give a file to another owner; others check their own stays.
        const uid_t uid = privileged ? 4321 : ::geteuid();
        const gid_t gid = privileged ? 8765 : ::getegid();
        ASSERT_EQ(::chown(path.c_str(), uid, gid), 0);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        writeWhole(path, "new contents");
        struct stat info
        {
        };
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode) << std::oct << mode;
        EXPECT_EQ(info.st_uid, uid);
        EXPECT_EQ(info.st_gid, gid);
        EXPECT_EQ(bytesOf(path), "new contents");
    }
    EXPECT_EQ(namesIn(scratch.path()), std::vector<std::string>{"run.dat"});
}

TEST_F(AtomicFileWriterTest, WritesThroughSymbolicLinksToTheFileTheyName)
{
    fs::create_directories(scratch.pathOf("data"));
    fs::create_directories(scratch.pathOf("links"));
    const std::string real = put("data/real.dat", "old");
    ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
    // The relative link resolves from the links folder. The chain reaches the real file through a
    // second link, and the dangling link must create missing.dat in data.
    fs::create_symlink("../data/real.dat", scratch.pathOf("links/relative.dat"));
    fs::create_symlink(scratch.pathOf("links/relative.dat"), scratch.pathOf("links/chain.dat"));
    fs::create_symlink("missing.dat", scratch.pathOf("data/dangling.dat"));

    const struct
    {
        const char* link;
        const char* real;
    } cases[] = {
        {"links/relative.dat", "data/real.dat"},
        {"links/chain.dat", "data/real.dat"},
        {"data/dangling.dat", "data/missing.dat"},
    };
    for (const auto& c : cases) {
        // Each link stays a link, and its target receives the link's own name as content.
        writeWhole(scratch.pathOf(c.link), c.link);
        EXPECT_TRUE(fs::is_symlink(scratch.pathOf(c.link))) << c.link;
        EXPECT_EQ(bytesOf(scratch.pathOf(c.real)), c.link);
    }
    EXPECT_EQ(modeOf(real), 0600u);
    // No temporary file left anywhere, and none was made beside the links.
    EXPECT_EQ(namesIn(scratch.pathOf("data")), (std::vector<std::string>{"dangling.dat", "missing.dat", "real.dat"}));
    EXPECT_EQ(namesIn(scratch.pathOf("links")), (std::vector<std::string>{"chain.dat", "relative.dat"}));
}

TEST_F(AtomicFileWriterTest, HardLinkKeepsTheOldContents)
{
    const std::string path = put("run.dat", "old");
    fs::create_hard_link(path, scratch.pathOf("other.dat"));
    // The writer puts a new file in place of the name instead of writing into the old one, so the
    // other hard link still shows the old bytes.
    writeWhole(path, "new");
    EXPECT_EQ(bytesOf(scratch.pathOf("other.dat")), "old");
    EXPECT_EQ(bytesOf(path), "new");
}

TEST_F(AtomicFileWriterTest, EachFailureIsReportedAndLeavesTheOldFileAndNoTemporary)
{
    const std::string big(300000, 'x');
    put("kept.dat", "old");
    put("plain", "a file, not a folder");
    fs::create_directory(scratch.pathOf("folder.dat"));
    put("folder.dat/inside", "x");
    fs::create_symlink("loop-b.dat", scratch.pathOf("loop-a.dat"));
    fs::create_symlink("loop-a.dat", scratch.pathOf("loop-b.dat"));
    // A node of its own for the "full" device (1, 7), so a fault here cannot replace the system's.
    const bool haveFull = ::mknod(scratch.pathOf("full").c_str(), S_IFCHR | 0666, ::makedev(1, 7)) == 0;
    // After every case the folder must list exactly these entries again.
    const std::vector<std::string> before = namesIn(scratch.path());

    const struct
    {
        const char* name;
        Kind kind;
        int error;
        rlim_t sizeLimit; // 0: none
        bool throughStream;
    } cases[] = {
        {"missing/out.dat", Kind::CannotCreate, ENOENT, 0, false},
        {"plain/out.dat", Kind::CannotCreate, ENOTDIR, 0, false},
        {"loop-a.dat", Kind::CannotCreate, ELOOP, 0, false},
        {"folder.dat", Kind::CannotReplace, EISDIR, 0, false},
        {"folder.dat/", Kind::CannotReplace, EISDIR, 0, false},
        {"kept.dat", Kind::WriteFailed, EFBIG, 1000, false},
        {"kept.dat", Kind::WriteFailed, EFBIG, 1000, true},
        {"full", Kind::WriteFailed, ENOSPC, 0, false},
    };
    for (const auto& c : cases) {
        if (std::string(c.name) == "full" && !haveFull)
            continue;
        SCOPED_TRACE(std::string(c.name) + (c.throughStream ? " (stream)" : ""));
        const std::string path = scratch.pathOf(c.name);
        try {
            // The limit and the writer both live inside the try block. Both are undone during
            // unwinding, before the catch, so the checks below see the writer's cleanup with the
            // limit already restored.
            const FileSizeLimit limit(c.sizeLimit != 0 ? c.sizeLimit : RLIM_INFINITY);
            AtomicFileWriter file(path);
            if (c.throughStream)
                file.stream() << big;
            else
                file.write(big);
            file.commit();
            // Reached only if commit returned even though it should have failed.
            ADD_FAILURE() << "written without complaint";
        } catch (const FileWriteError& error) {
            EXPECT_EQ(error.kind(), c.kind);
            EXPECT_EQ(error.systemError(), c.error) << std::strerror(error.systemError());
            // The path is reported as it was given, trailing slash included.
            EXPECT_EQ(error.path(), path);
            const std::string message = error.what();
            EXPECT_NE(message.find("'" + path + "'"), std::string::npos) << message;
            // A folder is named as one: the system's "Is a directory" reads as if the file were.
            EXPECT_NE(message.find(c.error == EISDIR ? "it is a folder, not a file" : std::strerror(c.error)),
                      std::string::npos)
                << message;
        }
        // A failure removes nothing, adds nothing and changes no existing file, link or folder.
        EXPECT_EQ(namesIn(scratch.path()), before);
        EXPECT_EQ(bytesOf(scratch.pathOf("kept.dat")), "old");
        EXPECT_TRUE(fs::exists(scratch.pathOf("folder.dat/inside")));
        EXPECT_TRUE(fs::is_symlink(scratch.pathOf("loop-a.dat")));
    }
}

TEST_F(AtomicFileWriterTest, UnfinishedWriterLeavesTheOldFileAndNoTemporary)
{
    const std::string path = put("kept.dat", "old");
    // An exception from the caller in mid-write unwinds the writer without a commit, and the
    // writer discards the temporary file.
    EXPECT_THROW(
        {
            AtomicFileWriter file(path);
            file.stream() << std::string(200000, 'x');
            throw std::runtime_error("stopped by its caller");
        },
        std::runtime_error);
    {
        // Leaving scope without commit has the same effect as the exception above: nothing
        // replaces the old file.
        AtomicFileWriter file(path);
        file.write("never committed");
    }
    EXPECT_EQ(bytesOf(path), "old");
    EXPECT_EQ(namesIn(scratch.path()), std::vector<std::string>{"kept.dat"});
}

TEST_F(AtomicFileWriterTest, SpentWriterRefusesMore)
{
    AtomicFileWriter file(scratch.pathOf("out.dat"));
    // A commit with nothing written yields an empty file; after that the writer refuses both write
    // and commit.
    file.commit();
    EXPECT_THROW(file.write("late"), std::logic_error);
    EXPECT_THROW(file.commit(), std::logic_error);
    EXPECT_EQ(bytesOf(scratch.pathOf("out.dat")), "");
}

TEST_F(AtomicFileWriterTest, SignalDuringAWriteLeavesTheOldFileAndNoTemporary)
{
    const std::string path = put("kept.dat", "old");
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child restores the signal's default action before removeTemporaryFilesOnInterrupt.
        // It then writes without end, so only the signal can end it. The test requires it to die
        // by that very signal, with its temporary file gone.
        if (child == 0) {
            std::signal(signalNumber, SIG_DFL);
            removeTemporaryFilesOnInterrupt();
            AtomicFileWriter file(path);
            const std::string block(1 << 16, 'x');
            for (;;) { // slowly, until the signal comes
                file.write(block);
                ::usleep(2000);
            }
        }
        // The signal comes once the temporary file holds data.
        bool writing = false;
        // Polls for at most about 5000 ms, 1 ms at a time, for a temporary file that already holds
        // data. The signal is sent even if none appears, but that case counts as a failure.
        for (int wait = 0; wait < 5000 && !writing; ++wait) {
            for (const std::string& name : namesIn(scratch.path()))
                writing = writing || (name.rfind(".dizaruvad-", 0) == 0 && fs::file_size(scratch.pathOf(name)) > 0);
            if (!writing)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(writing) << signalNumber;
        ::kill(child, signalNumber);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The child must end by the signal itself, not by an exit code.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << signalNumber << " " << status;
        EXPECT_EQ(namesIn(scratch.path()), std::vector<std::string>{"kept.dat"}) << signalNumber;
        EXPECT_EQ(bytesOf(path), "old");
    }
}

} // namespace
